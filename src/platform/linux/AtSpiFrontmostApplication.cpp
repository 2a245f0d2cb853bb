#include "platform/FrontmostApplication.h"

#include "platform/linux/AtSpiSupport.h"
#include "platform/linux/LinuxFacilities.h"

#include <chrono>
#include <mutex>

namespace {
using namespace AtSpi;

// The focused application where the compositor does not tell (a Wayland desktop other than sway): the
// application on the accessibility bus that owns the focused element. Its name there is the one its toolkit
// gives it (GTK's program name, Qt's application name), the same word its X11 windows' class carries: lower-cased,
// it is the key of the per-application tables, as on X11.
class AtSpiFrontmostApplication final : public FrontmostApplication {
public:
    bool isAvailable() const override { return true; }
    QString unavailableReason() const override { return {}; }

    std::optional<ApplicationIdentity> frontmost() override
    {
        std::lock_guard lock(m_mutex);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
        const GPtr<AtspiAccessible> focused = findFocused(0, deadline);
        if (!focused)
            return std::nullopt;
        ErrorSlot appError;
        const GPtr<AtspiAccessible> application(atspi_accessible_get_application(focused.get(), &appError));
        if (!application || appError)
            return std::nullopt;
        ErrorSlot nameError, pidError;
        const GMemory<gchar> name(atspi_accessible_get_name(application.get(), &nameError));
        const guint pid = atspi_accessible_get_process_id(application.get(), &pidError);
        if (!name || nameError || !*name.get())
            return std::nullopt;
        ApplicationIdentity identity;
        identity.name = QString::fromUtf8(name.get());
        identity.wmClass = identity.name;
        identity.appId = identity.name.toLower();
        identity.pid = pidError ? 0 : qint64(pid);
        return identity;
    }

private:
    std::mutex m_mutex;
};
} // namespace

namespace LinuxFacilities {

std::shared_ptr<FrontmostApplication> makeAtSpiFrontmostApplication(QString* error)
{
    if (!AtSpi::initialise(error))
        return nullptr;
    return std::make_shared<AtSpiFrontmostApplication>();
}

} // namespace LinuxFacilities
