/*
 * Prepares a home for the real program, runs it on a private X display and works its windows
 * through xdotool, xwininfo and xprop. Signing in and marking a returning user write the token,
 * settings and model file that the program reads, so they belong before RunningProgram starts it
 * with programEnvironment(). Windows are known by the id text findWindow() returns, which the
 * geometry and click functions take. TrayHost builds on these: it runs trayer, tells the program's
 * icon and menu by size and place, and chooses entries with key presses.
 */
#include "core/SettingsKeys.h"
#include "support/ProgramOnDisplay.h"

#include "account/AuthTokenStore.h"
#include "core/AppFolders.h"
#include "engines/ModelCatalog.h"
#include "platform/AppPaths.h"
#include "platform/HttpClient.h"
#include "platform/OwnerOnlyFileSecretStore.h"
#include "platform/UserDefaults.h"
#include "support/BackendProcess.h"
#include "support/DesktopTestHelpers.h"
#include "support/TestEnvironment.h"
#include "BuildPaths.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QWidget>

namespace {
const QString accountPassword = QStringLiteral("una password lunga");

// Asks the backend for a session (signup or login) and keeps its token and identity where a program
// started on that support folder and those defaults finds them.
bool keepSession(const BackendProcess& backend, const QString& route, int expected, const QString& email,
    const QString& supportFolder, UserDefaults& defaults, QString* failure)
{
    const HttpResult result = backend.postCredentials(route, email, accountPassword);
    // Only the exact status passes: signup has to answer 201 and login 200, so another success
    // code is a failure too.
    if (result.response.status != expected) {
        *failure = QStringLiteral("%1 answered %2: %3")
                       .arg(route)
                       .arg(result.response.status)
                       .arg(HttpClient::describe(result));
        return false;
    }
    const QJsonObject answer = QJsonDocument::fromJson(result.response.body).object();
    const QString token = answer.value(QStringLiteral("token")).toString();
    // QJsonValue::toString gives an empty text for a number; through a QVariant an id sent as 42
    // and one sent as "42" both become "42".
    const QString userID
        = answer.value(QStringLiteral("user")).toObject().value(QStringLiteral("id")).toVariant().toString();
    if (token.isEmpty()) {
        *failure = route + QStringLiteral(" gave no token");
        return false;
    }
    OwnerOnlyFileSecretStore secrets(supportFolder + QStringLiteral("/secrets"));
    // The token goes first: if it cannot be stored, the defaults are not yet changed and name no
    // user who lacks one.
    if (!secrets.write(AuthTokenStore::service, AuthTokenStore::account, token.toUtf8(), failure))
        return false;
    writeSetting(defaults, SettingsKeys::authEmail, email);
    writeSetting(defaults, SettingsKeys::authUserId, userID);
    return true;
}
} // namespace

bool signInOnBackend(const BackendProcess& backend, const QString& email, QString* failure)
{
    return keepSession(backend, QStringLiteral("/api/auth/signup"), 201, email, applicationSupportDirectory(),
        UserDefaults::standard(), failure);
}

bool signInAgainOnBackend(const BackendProcess& backend, const QString& email, const QString& supportFolder,
    UserDefaults& defaults, QString* failure)
{
    return keepSession(backend, QStringLiteral("/api/auth/login"), 200, email, supportFolder, defaults, failure);
}

bool becomeReturningUser(QString* failure)
{
    return becomeReturningUser(UserDefaults::standard(), modelsDirectory(), failure);
}

void markPastOnboarding(UserDefaults& defaults)
{
    for (const BoolSetting& mark : { SettingsKeys::onboardingDone, SettingsKeys::restingHintWelcomeShown,
             SettingsKeys::readyCardShown, SettingsKeys::audiosSyncIntroAnswered })
        writeSetting(defaults, mark, true);
}

bool becomeReturningUser(UserDefaults& defaults, const QString& modelsFolder, QString* failure)
{
    markPastOnboarding(defaults);
    // The result is not looked at, since a folder that could not be made shows as a failed open
    // below.
    QDir().mkpath(modelsFolder);
    const ModelCatalog::Entry& model = ModelCatalog::speechModel(QStringLiteral("best"));
    // WriteOnly truncates, so a real model already at this path is lost and replaced by zeros.
    QFile file(modelsFolder + QLatin1Char('/') + model.fileName);
    // Sparse: the size the catalogue expects, no disk used.
    if (!file.open(QIODevice::WriteOnly) || !file.resize(model.expectedSize)) {
        *failure
            = QStringLiteral("the speech model could not be placed at %1: %2").arg(file.fileName(), file.errorString());
        return false;
    }
    return true;
}

QProcessEnvironment programEnvironment(const QString& display, const BackendProcess* backend)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Left in, it could lead a helper that prefers Wayland to the desktop the tests are run from
    // instead of the private display.
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // No keyring: the token lives in the owner-only file the sign-in above wrote.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.remove(QStringLiteral("QUENVALE_AGENT_SOCK"));
    // Without a backend these variables are not cleared: the program gets whatever the test's own
    // environment holds.
    if (backend) {
        const QString base = backend->baseUrl().toString();
        for (const char* variable :
            { "QUENVALE_API_BASE", "QUENVALE_SYNC_BASE", "QUENVALE_WEB_BASE", "QUENVALE_SITE_BASE" })
            env.insert(QString::fromLatin1(variable), base);
    }
    // The command true exits at once with success, so a link handed to the BROWSER command opens
    // no window over the program.
    env.insert(QStringLiteral("BROWSER"), QStringLiteral("true"));
    // A plain desktop, as a session would name it: without it xdg-open probes for one through a session
    // bus that is not there, which on a loaded machine holds the browser back for a minute or more.
    env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("X-Generic"));
    return env;
}

RunningProgram::RunningProgram(const QProcessEnvironment& environment, const QStringList& arguments)
{
    // Both settings apply only to a process started after them. Forwarded channels send the
    // program's output straight to the test's own, so nothing can be read from this QProcess.
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    // Does not wait: a program that cannot be started shows only later, in the state and error of
    // process.
    process.start(QStringLiteral(QV_PROGRAM_PATH), arguments);
}

RunningProgram::~RunningProgram()
{
    stop();
}

void RunningProgram::stop()
{
    // A test may stop the program itself; the destructor's call then ends here.
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(30000))
        process.kill();
    // Collects the process after a kill. When it already ended on SIGTERM, this returns at once.
    process.waitForFinished(5000);
}

std::optional<QRect> windowRect(const XvfbSession& session, const QString& window)
{
    const CommandResult shell
        = session.xdotoolResult({ QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window });
    if (!shell.succeeded())
        return std::nullopt;
    // The tool prints lines such as WIDTH=800, kept here as WIDTH and 800. A key that is not
    // printed reads as 0 below, so a rectangle still comes out; only a failed command gives
    // nullopt.
    QHash<QString, int> values;
    for (const QString& entry : QString::fromUtf8(shell.standardOutput).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList parts = entry.split(u'=');
        if (parts.size() == 2)
            values.insert(parts.at(0), parts.at(1).toInt());
    }
    return QRect(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")),
        values.value(QStringLiteral("WIDTH")), values.value(QStringLiteral("HEIGHT")));
}

namespace {
// Runs the tool through env, which sets DISPLAY for that one command and leaves the test's own
// environment alone. A failed command gives an empty text, which the callers' patterns do not
// match.
QString outputOn(const QString& display, const QString& program, const QStringList& arguments)
{
    const CommandResult result = runCommand(
        QStringLiteral("env"), QStringList { QStringLiteral("DISPLAY=") + display, program } + arguments, peerDeadline);
    return result.succeeded() ? QString::fromUtf8(result.standardOutput) : QString();
}
} // namespace

std::optional<QRect> clientRect(const QString& display, const QString& window)
{
    const QString info = outputOn(display, QStringLiteral("xwininfo"), { QStringLiteral("-id"), window });
    const auto value = [&info](const char* name) -> std::optional<int> {
        // The pattern has to fill a whole line: "  Width: 800" gives 800 for Width, while "Border
        // width: 0" does not match. The sign is allowed because a window can begin left of or
        // above the screen.
        const QRegularExpression line(QStringLiteral("^\\s*%1:\\s*(-?\\d+)\\s*$").arg(QLatin1String(name)),
            QRegularExpression::MultilineOption);
        const auto match = line.match(info);
        return match.hasMatch() ? std::optional<int>(match.captured(1).toInt()) : std::nullopt;
    };
    const auto x = value("Absolute upper-left X");
    const auto y = value("Absolute upper-left Y");
    const auto width = value("Width");
    const auto height = value("Height");
    if (!x || !y || !width || !height)
        return std::nullopt;
    return QRect(*x, *y, *width, *height);
}

std::optional<QRect> windowFrame(const QString& display, const QString& window)
{
    const auto inside = clientRect(display, window);
    if (!inside)
        return std::nullopt;
    const QString extents
        = outputOn(display, QStringLiteral("xprop"), { QStringLiteral("-id"), window, QStringLiteral("_NET_FRAME_EXTENTS") });
    const QRegularExpression numbers(QStringLiteral("=\\s*(\\d+),\\s*(\\d+),\\s*(\\d+),\\s*(\\d+)"));
    const auto match = numbers.match(extents);
    // A window without the property and an xprop that failed look the same here: both give the
    // bare rectangle.
    if (!match.hasMatch())
        return *inside;
    // The property lists left, right, top, bottom, while adjusted() takes left, top, right,
    // bottom, hence captures 1, 3, 2, 4. With extents 1, 1, 24, 2, a window of 800x600 at 100,100
    // has a frame of 802x626 at 99,76.
    return inside->adjusted(-match.captured(1).toInt(), -match.captured(3).toInt(), match.captured(2).toInt(),
        match.captured(4).toInt());
}

bool isActiveWindow(const XvfbSession& session, const QString& window)
{
    const CommandResult active = session.xdotoolResult({ QStringLiteral("getactivewindow") });
    // Compares text, and xdotool prints ids in decimal: an id written as 0x... would not match
    // even for the same window.
    return active.succeeded() && QString::fromUtf8(active.standardOutput).trimmed() == window;
}

std::optional<std::pair<QString, QRect>> findWindow(
    const XvfbSession& session, const QStringList& search, const std::function<bool(const QRect&)>& accept)
{
    const CommandResult found
        = session.xdotoolResult(QStringList { QStringLiteral("search"), QStringLiteral("--onlyvisible") } + search);
    for (const QString& line : QString::fromUtf8(found.standardOutput).split(u'\n', Qt::SkipEmptyParts)) {
        const QString window = line.trimmed();
        // A window that closed since the search has no geometry any more and is passed over.
        const auto rect = windowRect(session, window);
        if (rect && accept(*rect))
            return std::pair { window, *rect };
    }
    return std::nullopt;
}

bool clickIn(const XvfbSession& session, const QString& window, QPoint point)
{
    // Only the move is tied to the window. The click goes to whatever lies under the pointer, as
    // with a real mouse, so a window covering the point gets it.
    return session.xdotool({ QStringLiteral("mousemove"), QStringLiteral("--window"), window,
        QString::number(point.x()), QString::number(point.y()), QStringLiteral("click"), QStringLiteral("1") });
}

namespace {
// Both the height asked of trayer and the limit by which clickIcon() tells the icon from the
// program's larger windows, so the two stay in step.
constexpr int panelHeight = 32;
}

const QStringList programWindows { QStringLiteral("--class"), QStringLiteral("^quenvale$") };

// Keeps only a reference: the session has to outlive the use of this object.
TrayHost::TrayHost(const XvfbSession& session)
    : m_session(session)
{
}

TrayHost::~TrayHost()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(10000))
        m_process.kill();
    m_process.waitForFinished(5000);
}

bool TrayHost::start()
{
    // A panel that never maps on a heavily loaded machine (seen at the start of whole-suite runs, with the
    // process alive) gets one fresh trayer: the peer's set-up, not the program under test, failed.
    if (startOnce())
        return true;
    // A trayer that could not start or ended by itself is not tried again; only one that lives
    // without a panel is.
    if (m_process.state() == QProcess::NotRunning)
        return false;
    m_process.kill();
    // The same QProcess is started again, which it refuses while the old process still runs.
    m_process.waitForFinished(10000);
    return startOnce();
}

bool TrayHost::startOnce()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_session.displayName());
    m_process.setProcessEnvironment(env);
    m_process.start(QStringLiteral("trayer"),
        { QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"),
            QStringLiteral("--widthtype"), QStringLiteral("pixel"), QStringLiteral("--width"), QStringLiteral("120"),
            QStringLiteral("--height"), QString::number(panelHeight) });
    if (!m_process.waitForStarted(int(peerDeadline.count()))) {
        m_error = QStringLiteral("trayer did not start: ") + m_process.errorString();
        return false;
    }
    // The host owns the tray selection once its panel is mapped.
    const bool shown = waitFor([this] {
        return m_process.state() == QProcess::NotRunning
            || m_session
                   .xdotoolResult({ QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"),
                       QStringLiteral("trayer") })
                   .succeeded();
    });
    // The wait above also ends when trayer does, so that a dead one is reported without sitting
    // out the deadline. Hence shown may be true without a panel, and the state has to be checked
    // first.
    if (m_process.state() == QProcess::NotRunning) {
        m_error = QStringLiteral("trayer ended before showing its panel (exit status %1): %2")
                      .arg(m_process.exitCode())
                      .arg(QString::fromLocal8Bit(m_process.readAllStandardError()).trimmed());
        return false;
    }
    if (!shown)
        m_error = QStringLiteral("trayer never showed its panel (still running, no visible window of class trayer)");
    return shown;
}

bool TrayHost::clickIcon()
{
    // The icon is the program's small window inside the panel (its other windows share the name).
    std::optional<std::pair<QString, QRect>> icon;
    const bool docked = waitFor([&] {
        // A 24x24 window at y 4 passes; a window 600 high does not, nor a small one further down
        // the display.
        icon = findWindow(m_session, programWindows,
            [](const QRect& r) { return r.height() <= panelHeight && r.y() < panelHeight && r.width() > 0; });
        return icon.has_value();
    });
    if (!docked) {
        m_error = QStringLiteral("the program's icon is not in the tray");
        return false;
    }
    // clickIn() wants window coordinates. For an icon of 24x24 at 1890,4 the centre is 1901,15,
    // and less the top left corner that is 11,11.
    return clickIn(m_session, icon->first, icon->second.center() - icon->second.topLeft());
}

bool TrayHost::chooseFromMenu(int position)
{
    return choose(QStringLiteral("Down"), position);
}

bool TrayHost::chooseFromMenuBottom(int position)
{
    return choose(QStringLiteral("Up"), position);
}

// The arrow presses count from an end of the menu, provided it opens with no entry highlighted:
// the first Down then lands on the first entry and the first Up on the last, so two Ups reach the
// last but one. With 0 presses only Return is sent.
bool TrayHost::choose(const QString& key, int presses)
{
    if (!clickIcon())
        return false;
    std::optional<std::pair<QString, QRect>> menu;
    const bool open = waitFor([&] {
        // Told by size alone: 240x300 passes, the icon is too low and a window 900 wide too broad.
        // Another visible program window over 100 high and under 600 wide could be taken for the
        // menu.
        menu
            = findWindow(m_session, programWindows, [](const QRect& r) { return r.height() > 100 && r.width() < 600; });
        return menu.has_value();
    });
    if (!open) {
        m_error = QStringLiteral("the status menu did not open");
        return false;
    }
    // Kept before the keys are sent, so it is there even if one fails. When a later menu does not
    // open, the earlier rectangle stays.
    m_menuRect = menu->second;
    for (int i = 0; i < presses; ++i)
        if (!m_session.xdotool({ QStringLiteral("key"), key })) {
            m_error = QStringLiteral("xdotool could not press ") + key;
            return false;
        }
    if (!m_session.xdotool({ QStringLiteral("key"), QStringLiteral("Return") })) {
        m_error = QStringLiteral("xdotool could not press Return");
        return false;
    }
    return true;
}

QPoint centreIn(QWidget* root, QWidget* control)
{
    // The root has to be a parent of the control, near or far, as mapTo requires. A control of
    // 100x40 at 10,20 has its own centre at 49,19, which gives 59,39.
    return control->mapTo(root, control->rect().center());
}
