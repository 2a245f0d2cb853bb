#include "devmodes/ScreenshotWorld.h"

#include "account/AccountNames.h"
#include "account/AuthSession.h"
#include "core/SettingsKeys.h"
#include "devmodes/ModeSupport.h"
#include "devmodes/ScreenshotDemo.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <QDir>

#include <csignal>

namespace ScreenshotWorld {

namespace {
volatile std::sig_atomic_t interruption = 0;

void noteInterruption(int)
{
    interruption = 1;
}

QString& worldFolder()
{
    static QString folder;
    return folder;
}
} // namespace

QString enter()
{
    const QString base = DevModes::makePrivateFolder(QStringLiteral("qv-shots-"));
    if (base.isEmpty())
        return QStringLiteral("nessuna cartella privata per le impostazioni");
    worldFolder() = base;
    const QDir dir(base);
    // Every folder the program reads or writes through the XDG variables moves into the world; the log stays
    // where it is, so the run can be followed.
    struct Redirect {
        const char* variable;
        const char* folder;
    };
    for (const Redirect& redirect :
        { Redirect { "XDG_CONFIG_HOME", "config" }, Redirect { "XDG_DATA_HOME", "data" },
            Redirect { "XDG_CACHE_HOME", "cache" } }) {
        const char* variable = redirect.variable;
        const QString path = dir.filePath(QLatin1String(redirect.folder));
        dir.mkpath(path);
        qputenv(variable, QFile::encodeName(path));
    }
    // The account's token goes to the world's own file, never to the system's keychain.
    qunsetenv("QUENVALE_REAL_KEYCHAIN");
    const QString settings = dir.filePath(QStringLiteral("config/Quenvale/defaults.json"));
    dir.mkpath(QFileInfo(settings).absolutePath());
    if (!UserDefaults::useStandardFile(settings)) {
        leave();
        return QStringLiteral("impostazioni già aperte, non le isolo");
    }
    for (const int signal : { SIGINT, SIGTERM })
        std::signal(signal, noteInterruption);

    return {};
}

void signInDemo(AuthSession& session, UserDefaults& defaults)
{
    // The demo account: its names, then the user, who takes them into the account's scope.
    writeSetting(defaults, plainName(SettingsKeys::accountFirstName), ScreenshotDemo::demoFirstName);
    writeSetting(defaults, plainName(SettingsKeys::accountLastName), ScreenshotDemo::demoLastName);
    session.applyUser(ScreenshotDemo::demoUser());
}

QString folder()
{
    return worldFolder();
}

bool interrupted()
{
    return interruption != 0;
}

void stopIfInterrupted()
{
    if (!interrupted())
        return;
    qv::log(QStringLiteral("ui-shots: interrotto"));
    leave();
    DevModes::endProcess(130, 200);
}

void leave()
{
    if (!worldFolder().isEmpty())
        QDir(worldFolder()).removeRecursively();
    worldFolder().clear();
}

} // namespace ScreenshotWorld
