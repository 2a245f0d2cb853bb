#include "platform/CompositorBindings.h"

#include "platform/linux/LinuxFacilities.h"
#include "platform/linux/SwayIpc.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <xkbcommon/xkbcommon.h>

namespace {
using namespace std::chrono_literals;

// sway's bindings: its configuration as it last loaded it, from its IPC (GET_CONFIG).
class SwayBindings final : public CompositorBindings {
public:
    SwayBindings(QString socket, SwayIpc ipc)
        : m_sway(std::move(socket), std::move(ipc))
    {
    }

    bool isAvailable() const override { return true; }
    QString compositorName() const override { return QStringLiteral("sway"); }
    QString configPath() const override { return QStringLiteral("~/.config/sway/config"); }

    std::optional<QString> loadedConfig() override
    {
        // Asked from the settings window: a compositor that does not answer at once is taken as unreadable.
        const auto answer = m_sway.ask(SwayIpc::Request::getConfig, {}, 500ms);
        if (!answer)
            return std::nullopt;
        const QJsonValue config = QJsonDocument::fromJson(*answer).object().value(QStringLiteral("config"));
        if (!config.isString())
            return std::nullopt;
        return config.toString();
    }

    QString keyName(quint32 keysym) const override
    {
        char name[64];
        if (xkb_keysym_get_name(xkb_keysym_t(keysym), name, sizeof name) <= 0)
            return {};
        return QString::fromLatin1(name);
    }

private:
    SwaySession m_sway;
};
} // namespace

namespace LinuxFacilities {

std::shared_ptr<CompositorBindings> makeSwayBindings(const QString& socket, QString* error)
{
    auto ipc = SwayIpc::connect(socket, error);
    if (!ipc)
        return nullptr;
    return std::make_shared<SwayBindings>(socket, std::move(*ipc));
}

} // namespace LinuxFacilities
