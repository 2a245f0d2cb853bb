#include "platform/DesktopNotifications.h"

namespace {
class NullDesktopNotifications final : public DesktopNotifications {
public:
    bool isAvailable() const override { return false; }
    QString unavailableReason() const override { return QStringLiteral("nessun bus di sessione D-Bus"); }
    // The loader said once why there are none; the caller has logged the message itself.
    void show(const QString&, const QString&) override { }
};
} // namespace

std::shared_ptr<DesktopNotifications> DesktopNotifications::makeNull()
{
    return std::make_shared<NullDesktopNotifications>();
}
