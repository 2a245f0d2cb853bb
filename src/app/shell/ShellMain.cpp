#include "app/shell/ShellMain.h"

#include "account/LoopbackSignInReturn.h"
#include "app/shell/AccountObjects.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/DataFolderLock.h"
#include "app/shell/DeveloperModeRunner.h"
#include "app/shell/DictationCommandService.h"
#include "app/shell/LinkHandlerRegistration.h"
#include "app/shell/SingleInstance.h"
#include "app/shell/TerminationSignals.h"
#include "core/AppFolders.h"
#include "core/AppInfo.h"
#include "core/DesktopLanguage.h"
#include "core/Localization.h"
#include "core/SettingStoredToken.h"
#include "core/SettingsKeys.h"
#include "devmodes/DeveloperSwitches.h"
#include "platform/AppPaths.h"
#include "platform/Log.h"
#include "platform/OwnerOnly.h"
#include "platform/PlatformLoader.h"
#include "platform/UnsavedFallback.h"
#include "platform/UserDefaults.h"
#include "uikit/ScrollFollowsFocus.h"
#include "update/UpdateInstaller.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcessEnvironment>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <atomic>
#include <cstdio>
#include <cstdlib>

QStringList deepLinkArguments(const QStringList& arguments)
{
    QStringList links;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i].startsWith(QStringLiteral("quenvale:")))
            links << arguments[i];
    }
    return links;
}

namespace {

// A copy started from a desktop menu has no terminal: the reason it closes goes to a notification, in the
// interface language. Waited for (briefly): the process ends right after.
void tellSecondCopy(const QString& pid)
{
    const QString text
        = translate(QStringLiteral("Quenvale è già aperto%1 e usa la cartella dei dati %2: questa copia si chiude.")
                        .arg(pid, appSupportDirectory()),
            QStringLiteral("Quenvale is already running%1 and using the data folder %2: this copy closes.")
                .arg(pid, appSupportDirectory()));
    qv::log(QStringLiteral("avviso seconda copia: ") + text);
    QDBusMessage notify = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"), QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("Notify"));
    notify << QStringLiteral("Quenvale") << quint32(0) << QStringLiteral("quenvale") << QStringLiteral("Quenvale")
           << text << QStringList() << QVariantMap() << qint32(-1);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(notify, QDBus::Block, 2000);
    if (reply.type() == QDBusMessage::ErrorMessage)
        qv::log(QStringLiteral("notifiche: invio fallito (%1)").arg(reply.errorMessage()));
}
int sendDictationCommandFromCommandLine(const QString& command)
{
    if (command.isEmpty()) {
        std::fprintf(stderr, "usage: quenvale --dictation start|stop|toggle|cancel\n");
        return 2;
    }
    QString error;
    switch (sendDictationCommand(command, QDBusConnection::sessionBus(), &error)) {
    case CommandDelivery::taken:
        return 0;
    case CommandDelivery::refused:
        std::fprintf(stderr, "quenvale: %s: %s\n", qPrintable(command), qPrintable(error));
        return 1;
    case CommandDelivery::noAnswer:
        break;
    }
    std::fprintf(stderr, "quenvale: no running Quenvale took the command (%s)\n", qPrintable(error));
    return 1;
}

std::atomic<bool> g_openingDisplay = false;
QtMessageHandler g_logHandler = nullptr;

// Without a display Qt's start ends in an abort with nothing on standard error: one line there says why,
// and the status is an ordinary failure.
void leaveWhenNoDisplay(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (g_logHandler)
        g_logHandler(type, context, message);
    if (type != QtFatalMsg || !g_openingDisplay)
        return;
    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    std::fprintf(stderr, "quenvale: no display to open (DISPLAY=%s, WAYLAND_DISPLAY=%s): Quenvale needs a graphical session\n",
        display.isEmpty() ? "unset" : display.constData(), wayland.isEmpty() ? "unset" : wayland.constData());
    std::fflush(stderr);
    qv::flushLog();
    std::_Exit(1);
}

bool hasVisibleWindows()
{
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->isWindow() && !(widget->windowFlags() & Qt::ToolTip)
            && widget->windowType() != Qt::Popup)
            return true;
    }
    return false;
}

// The sign-in's return link reaches this program only when the desktop names it the scheme's handler; false
// when it could not be made so.
bool registerLinkHandler()
{
    const QString program = UpdateInstaller::launcherExecutable(UpdateInstaller::runningLayout());
    QString error;
    switch (LinkHandlerRegistration::ensureRegistered(program, &error)) {
    case LinkHandlerRegistration::Outcome::alreadyRegistered:
        return true;
    case LinkHandlerRegistration::Outcome::registered:
        qv::log(QStringLiteral("collegamenti quenvale: gestore registrato (%1, %2)")
                .arg(LinkHandlerRegistration::entryFile(), program));
        return true;
    case LinkHandlerRegistration::Outcome::failed:
        qv::log(QStringLiteral("collegamenti quenvale: registrazione del gestore fallita: ") + error);
        return false;
    }
    return false;
}

// A new user is greeted in the desktop's language from the first window on, the onboarding included.
void speakTheDesktopsLanguageOnTheFirstStart(const UserDefaults& defaults)
{
    if (storedValue(defaults, SettingsKeys::appLanguage) || readSetting(defaults, SettingsKeys::onboardingDone))
        return;
    const QString code = desktopInterfaceLanguage();
    qv::log(QStringLiteral("avvio: prima volta, lingua dell'interfaccia dal desktop: ") + code);
    setAppLanguage(code);
}
} // namespace

int runQuenvale(int argc, char** argv)
{
    // Whatever the session's umask, what the program makes is the user's alone.
    OwnerOnly::restrictNewFiles();
    // Before anything else, the application object included: a mode creates only what it needs, so the
    // ones that show nothing run without a display.
    if (const auto chosen = DeveloperSwitches::choose(QProcessEnvironment::systemEnvironment()))
        return DeveloperModeRunner::run(argc, argv, *chosen);

    // "--dictation toggle" and its kin only reach the running copy: the desktop's own shortcut runs them.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (const auto command = dictationCommandArgument(arguments)) {
        QCoreApplication core(argc, argv);
        return sendDictationCommandFromCommandLine(*command);
    }

    qv::installQtMessageHandler();
    // Overlays are placed, kept on top and never take the focus: Wayland lets a client do none of it, so
    // on a Wayland session the program's windows run on XWayland, unless the user chose a platform.
    if (isWaylandSession() && !qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    g_logHandler = qInstallMessageHandler(leaveWhenNoDisplay);
    g_openingDisplay = true;
    QApplication app(argc, argv);
    g_openingDisplay = false;
    QApplication::setApplicationName(QStringLiteral("Quenvale"));
    QApplication::setDesktopFileName(QStringLiteral("quenvale"));
    QApplication::setQuitOnLastWindowClosed(false);
    ScrollFollowsFocus::install();

    const QStringList links = deepLinkArguments(QApplication::arguments());
    SingleInstance instance(SingleInstance::defaultFolder());
    if (instance.claim() == SingleInstance::Claim::otherRunning) {
        // Without links the running copy is asked to show itself.
        if (!instance.handOver(links))
            qv::log(QStringLiteral("istanza: istanza attiva non raggiungibile"));
        qv::log(QStringLiteral("istanza già attiva (pid %1): esco").arg(instance.otherPid()));
        qv::flushLog();
        return 0;
    }
    // The lock above lives in this session's runtime folder; another session, user switch or shell may run
    // a copy on the same data, which only a lock in the data folder itself sees.
    DataFolderLock dataLock(appSupportDirectory());
    if (dataLock.claim() == DataFolderLock::Claim::otherRunning) {
        const QString pid = dataLock.otherPid() > 0 ? QStringLiteral(" (pid %1)").arg(dataLock.otherPid()) : QString();
        std::fprintf(stderr, "quenvale: another copy of Quenvale%s is using the data folder %s; this one exits\n",
            qPrintable(pid), qPrintable(appSupportDirectory()));
        qv::log(QStringLiteral("istanza: un'altra copia%1 usa la cartella dei dati %2, esco").arg(pid, appSupportDirectory()));
        tellSecondCopy(pid);
        qv::flushLog();
        return 1;
    }
    for (const QString& folder : { appSupportDirectory(), configDirectory(), logsDirectory(), cachesDirectory() })
        OwnerOnly::narrowProgramFolder(folder);
    // What the last run could not save before it quit lands now, before any store reads its file.
    (void)UnsavedFallback::land();

    // Where the sounds, icons and translation tables come from: an installation's own, or a checkout's.
    qv::log(QStringLiteral("avvio Quenvale %1, risorse in %2").arg(appVersion(), resourcesDirectory()));
    const bool linkHandlerRegistered = registerLinkHandler();
    // The program's one reading of the settings store, once what the last run left unsaved has landed: everything
    // the start builds is handed this one.
    UserDefaults& defaults = UserDefaults::standard();
    speakTheDesktopsLanguageOnTheFirstStart(defaults);
    // The desktop portal's permission to type (GNOME, KDE Plasma) lasts across starts through its token.
    loadPlatformFacilities(
        std::make_shared<SettingStoredToken>(defaults, SettingsKeys::portalRemoteDesktopRestoreToken));
    TerminationSignals signals;
    const std::unique_ptr<AppDelegate> wired = makeWiredDelegate(defaults);
    AppDelegate& delegate = *wired;
    // The sign-in page then hands the return link back over loopback, to the same handler.
    if (!linkHandlerRegistered)
        delegate.services().accountObjects->signInReturn->enable(
            [&delegate](const QString& link) { delegate.handleDeepLink({ link }); });
    DictationCommandService dictationCommands(
        [&delegate](const QString& command) { return delegate.services().capture->remoteDictation(command); });
    dictationCommands.registerOn(QDBusConnection::sessionBus());
    QObject::connect(&instance, &SingleInstance::urlsReceived, &delegate,
        [&delegate](const QStringList& urls) { delegate.handleDeepLink(urls); });
    QObject::connect(&instance, &SingleInstance::reopenRequested, &delegate,
        [&delegate] { delegate.applicationShouldHandleReopen(hasVisibleWindows()); });
    QObject::connect(
        &app, &QCoreApplication::aboutToQuit, &delegate, [&delegate] { delegate.applicationWillTerminate(); });
    QTimer::singleShot(0, &delegate, [&delegate, links] {
        delegate.finishLaunching();
        if (!links.isEmpty())
            delegate.handleDeepLink(links);
    });
    const int status = app.exec();
    qv::flushLog();
    return status;
}
