/*
 * Reports which application has the focus in a sway session by asking sway for its window tree.
 * Each query takes the tree's JSON through the kept session, picks out the focused window and
 * turns that node into an identity; a missing answer, no focused window or a nameless one ends in
 * none. The factory hands out the object only after sway has answered a version request.
 */
#include "platform/FrontmostApplication.h"

#include "platform/linux/LinuxFacilities.h"
#include "platform/linux/SwayIpc.h"



namespace {
// The focused window from sway's IPC: a native window's app_id (its desktop-file id, as Wayland clients
// name themselves), an XWayland window's class, lower-cased as on X11.
class SwayFrontmostApplication final : public FrontmostApplication {
public:
    SwayFrontmostApplication(QString socket, SwayIpc ipc)
        : m_sway(std::move(socket), std::move(ipc))
    {
    }

    bool isAvailable() const override { return true; }
    QString unavailableReason() const override { return {}; }

    std::optional<ApplicationIdentity> frontmost() override
    {
        const auto tree = m_sway.ask(SwayIpc::Request::getTree);
        if (!tree)
            return std::nullopt;
        return identityOf(swayFocusedWindow(*tree));
    }

    // Keeps no state and needs no socket, so it works on a node obtained elsewhere. Absent or
    // wrongly typed keys read as empty text or 0 and do not stop the conversion.
    static std::optional<ApplicationIdentity> identityOf(const QJsonObject& node)
    {
        if (node.isEmpty())
            return std::nullopt;
        ApplicationIdentity identity;
        identity.name = node.value(QStringLiteral("name")).toString();
        identity.pid = node.value(QStringLiteral("pid")).toInteger();
        identity.windowId = quint64(node.value(QStringLiteral("id")).toInteger());
        const QJsonObject x11 = node.value(QStringLiteral("window_properties")).toObject();
        // An XWayland class "Firefox" gives wmClass "Firefox" and appId "firefox"; a native app_id
        // goes into both fields with its case unchanged.
        if (node.value(QStringLiteral("shell")).toString() == QStringLiteral("xwayland")) {
            identity.wmClass = x11.value(QStringLiteral("class")).toString();
            identity.appId = identity.wmClass.toLower();
        } else {
            identity.appId = node.value(QStringLiteral("app_id")).toString();
            identity.wmClass = identity.appId;
        }
        // appId is the one required field: a window with a title and a pid but no class or app_id
        // counts as unidentified.
        if (identity.appId.isEmpty())
            return std::nullopt;
        return identity;
    }

private:
    SwaySession m_sway;
};
} // namespace

namespace LinuxFacilities {

std::shared_ptr<FrontmostApplication> makeSwayFrontmostApplication(const QString& socket, QString* error)
{
    auto ipc = SwayIpc::connect(socket, error);
    if (!ipc)
        return nullptr;
    // Connecting proves only that something listens on the socket, since the kernel can accept a
    // connection the compositor never serves. A real answer is needed before the facility is
    // offered.
    if (!ipc->ask(SwayIpc::Request::getVersion)) {
        if (error)
            *error = QStringLiteral("sway non risponde");
        return nullptr;
    }
    return std::make_shared<SwayFrontmostApplication>(socket, std::move(*ipc));
}

} // namespace LinuxFacilities
