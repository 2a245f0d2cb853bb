#include "platform/InputMonitor.h"

namespace {
class NullInputMonitor final : public InputMonitor {
public:
    bool isAvailable() const override { return false; }
    QString unavailableReason() const override
    {
        return QStringLiteral("monitor globale di tastiera e mouse non disponibile senza X11");
    }
    bool start() override { return false; }
    void stop() override { }
};
} // namespace

std::shared_ptr<InputMonitor> InputMonitor::makeNull()
{
    return std::make_shared<NullInputMonitor>();
}
