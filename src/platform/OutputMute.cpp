/*
 * Supplies an output mute for when no audio server can be reached: it names no default output,
 * knows no mute state, and answers every request to change one with false.
 */
#include "platform/OutputMute.h"

namespace {
class NullOutputMute final : public OutputMute {
public:
    bool isAvailable() const override { return false; }
    QString unavailableReason() const override { return QStringLiteral("nessun server audio raggiungibile"); }
    std::optional<QString> defaultOutput() override { return std::nullopt; }
    std::optional<bool> isMuted(const QString&) override { return std::nullopt; }
    bool setMuted(const QString&, bool) override { return false; }
};
} // namespace

std::shared_ptr<OutputMute> OutputMute::makeNull()
{
    return std::make_shared<NullOutputMute>();
}
