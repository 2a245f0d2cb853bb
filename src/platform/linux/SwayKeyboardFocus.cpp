#include "platform/KeyboardFocus.h"

#include "platform/linux/LinuxFacilities.h"
#include "platform/linux/SwayIpc.h"

#include <QJsonObject>

namespace {
// The focused window from sway's tree: none on an empty workspace; this program's when its process owns it (a
// native window, or an XWayland one by the X client's process).
class SwayKeyboardFocus final : public KeyboardFocus {
public:
    SwayKeyboardFocus(QString socket, SwayIpc ipc, qint64 ownPid)
        : m_sway(std::move(socket), std::move(ipc))
        , m_ownPid(ownPid)
    {
    }

    std::optional<Holder> holder() override
    {
        const auto tree = m_sway.ask(SwayIpc::Request::getTree);
        if (!tree)
            return std::nullopt;
        const QJsonObject node = swayFocusedWindow(*tree);
        if (node.isEmpty())
            return Holder {};
        const bool ours = node.value(QStringLiteral("pid")).toInteger() == m_ownPid;
        return Holder { ours ? Holder::Kind::thisProgram : Holder::Kind::application,
            quint64(node.value(QStringLiteral("id")).toInteger()) };
    }

private:
    SwaySession m_sway;
    qint64 m_ownPid;
};
} // namespace

namespace LinuxFacilities {

std::shared_ptr<KeyboardFocus> makeSwayKeyboardFocus(const QString& socket, qint64 ownPid, QString* error)
{
    auto ipc = SwayIpc::connect(socket, error);
    if (!ipc)
        return nullptr;
    return std::make_shared<SwayKeyboardFocus>(socket, std::move(*ipc), ownPid);
}

} // namespace LinuxFacilities
