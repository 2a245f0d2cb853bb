/*
 * Supplies the application list used without an X server, in which every lookup finds nothing.
 */
#include "platform/DesktopApplications.h"

namespace {
class NullDesktopApplications final : public DesktopApplications {
public:
    bool isAvailable() const override { return false; }
    QString unavailableReason() const override
    {
        return QStringLiteral("nessun server X: finestre e applicazioni non si vedono");
    }
    std::optional<Application> frontmost() override { return std::nullopt; }
    std::optional<Application> applicationForPID(qint32) override { return std::nullopt; }
    std::optional<Application> applicationForID(const QString&) override { return std::nullopt; }
    // False here means that no request was sent, which matches the interface's promise to report
    // the sending and not the outcome.
    bool activate(const Application&, bool) override { return false; }
};
} // namespace

std::shared_ptr<DesktopApplications> DesktopApplications::makeNull()
{
    return std::make_shared<NullDesktopApplications>();
}
