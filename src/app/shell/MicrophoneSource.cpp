/*
 * Supplies an inert source that lists no microphones, knows no default and refuses to set one, so
 * its holder needs no null check.
 */
#include "app/shell/MicrophoneSource.h"

namespace {
class NullMicrophoneSource final : public MicrophoneSource {
public:
    std::vector<MicrophoneDevice> inputDevices() override { return {}; }
    std::optional<QString> defaultInputId() override { return std::nullopt; }
    bool setDefaultInput(const QString&) override { return false; }
};
} // namespace

std::shared_ptr<MicrophoneSource> MicrophoneSource::makeNull()
{
    return std::make_shared<NullMicrophoneSource>();
}
