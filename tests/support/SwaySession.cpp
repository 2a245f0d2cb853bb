/*
 * Starts a headless sway as a child process and lets a test run programs in it, query its windows
 * and move its pointer. The constructor does the whole start: it makes the runtime folder, writes
 * a configuration and an announcing script, spawns sway, then waits for the script's file with the
 * socket and display names. Those names feed environment(), which spawn and startTerminal give to
 * programs, and swaymsg(), through which the window queries and pointer actions go. Window queries
 * fetch a new tree per call, so two calls in a row can see different states.
 */
#include "support/SwaySession.h"

#include "support/DesktopTestHelpers.h"
#include "support/TestEnvironment.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <unistd.h>

#include <chrono>
#include <filesystem>

using namespace std::chrono_literals;

namespace {
// The user of the session when the test runs as root: compositors refuse to run as root, and a desktop's
// programs never do either.
constexpr uid_t kNobody = 65534;

// Reads the log as it stands and keeps its last 800 bytes, enough to show why sway gave up without
// flooding the test's message. A log that cannot be opened and an empty one give the same text.
QString swayLogTail(const QString& path)
{
    QFile file(path);
    const QByteArray text = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
    return text.isEmpty() ? QStringLiteral("(no output)") : QString::fromLocal8Bit(text.right(800));
}

bool writeSwayFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// The focused leaf of sway's tree.
QJsonObject focusedNode(const QJsonObject& node)
{
    // Depth first, tiled children before floating ones. An empty object means nothing was found,
    // which works because a matching node has at least its "focused" key.
    if (node.value(QStringLiteral("focused")).toBool())
        return node;
    for (const char* children : { "nodes", "floating_nodes" })
        for (const QJsonValue child : node.value(QLatin1String(children)).toArray())
            if (QJsonObject found = focusedNode(child.toObject()); !found.isEmpty())
                return found;
    return {};
}

// The window titled title at or under node.
QJsonObject nodeTitled(const QJsonObject& node, const QString& title)
{
    // Outputs and workspaces have names in the tree too, so the type is checked first: a workspace
    // named "1" does not match a search for the title "1". When two windows share a title, the
    // first one in depth-first order is returned.
    const QString type = node.value(QStringLiteral("type")).toString();
    if ((type == QStringLiteral("con") || type == QStringLiteral("floating_con"))
        && node.value(QStringLiteral("name")).toString() == title)
        return node;
    for (const char* children : { "nodes", "floating_nodes" })
        for (const QJsonValue child : node.value(QLatin1String(children)).toArray())
            if (QJsonObject found = nodeTitled(child.toObject(), title); !found.isEmpty())
                return found;
    return {};
}

// The titles of the windows at and under node.
void collectWindowNames(const QJsonObject& node, QStringList& names)
{
    const QString type = node.value(QStringLiteral("type")).toString();
    // A container that only groups others can have no name; it is skipped here, but its children
    // are still visited below.
    if (type == QStringLiteral("con") || type == QStringLiteral("floating_con"))
        if (const QString name = node.value(QStringLiteral("name")).toString(); !name.isEmpty())
            names << name;
    for (const char* children : { "nodes", "floating_nodes" })
        for (const QJsonValue child : node.value(QLatin1String(children)).toArray())
            collectWindowNames(child.toObject(), names);
}
} // namespace

SwaySession::SwaySession()
{
    // Decided before anything else because the folder's owner, the announcing script and the
    // command prefix from asUser all depend on it.
    m_asNobody = ::geteuid() == 0;
    // Under /tmp itself, not under the test's home: the session's user must reach it.
    QByteArray pattern = QByteArrayLiteral("/tmp/quenvale-sway-XXXXXX");
    // mkdtemp replaces the X's in pattern itself, so the real folder name is read from pattern
    // afterwards. The folder is open to its owner alone, which is why the chown below is needed
    // before nobody can use it.
    if (!::mkdtemp(pattern.data())) {
        m_error = QStringLiteral("no runtime folder for sway");
        return;
    }
    m_runtimeDir = QString::fromLocal8Bit(pattern);
    if (m_asNobody && ::chown(pattern.constData(), kNobody, kNobody) != 0) {
        m_error = QStringLiteral("cannot give the runtime folder to nobody");
        return;
    }
    // sway's own exec tells the names it gave its sockets and XWayland's display, written whole, once
    // XWayland lets the test's own user in (it admits only the compositor's user otherwise).
    const QString announce = m_runtimeDir + QStringLiteral("/announce.sh");
    const QString names = m_runtimeDir + QStringLiteral("/names");
    const QString config = m_runtimeDir + QStringLiteral("/config");
    // The script writes to a .part file and renames it, so the wait below cannot find a
    // half-written names file. The && chain means a failing xhost or printf leaves no names file,
    // and the wait then ends with an error. With focus_follows_mouse off, moving the pointer over
    // a window does not give it the focus.
    if (!writeSwayFile(announce,
            QStringLiteral("%1printf '%s\\n%s\\n%s\\n' \"$WAYLAND_DISPLAY\" \"$DISPLAY\" \"$SWAYSOCK\" > %2.part && "
                           "mv %2.part %2\n")
                .arg(m_asNobody ? QStringLiteral("xhost +si:localuser:root >/dev/null && ") : QString(), names)
                .toLocal8Bit())
        || !writeSwayFile(config,
            QStringLiteral("xwayland enable\noutput HEADLESS-1 resolution 1024x768\ndefault_border none\n"
                           "focus_follows_mouse no\nexec sh %1\n")
                .arg(announce)
                .toLocal8Bit())) {
        m_error = QStringLiteral("cannot write sway's configuration");
        return;
    }
    m_log = m_runtimeDir + QStringLiteral("/sway.log");
    // The headless backend and the pixman software renderer need neither a screen nor a GPU, and
    // WLR_LIBINPUT_NO_DEVICES lets wlroots start without input devices.
    QMap<QString, QString> env {
        { QStringLiteral("PATH"), qEnvironmentVariable("PATH") },
        { QStringLiteral("HOME"), m_runtimeDir },
        { QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir },
        { QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless") },
        { QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1") },
        { QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman") },
        { QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8") },
    };
    ChildProcess::Options options;
    // The prefix's first word is the program to start, setpriv for root and env otherwise; the
    // remaining words go before sway's own arguments.
    const QStringList command = asUser(env);
    options.program = command.first();
    options.arguments = command.mid(1) + QStringList { QStringLiteral("sway"), QStringLiteral("-c"), config };
    options.stdoutPath = m_log;
    options.stderrPath = m_log;
    m_compositor = ChildProcess::spawn(options, &m_error);
    if (!m_compositor) {
        m_error = QStringLiteral("sway could not be started: ") + m_error;
        return;
    }
    const QDeadlineTimer deadline(peerDeadline);
    // Ends on whichever comes first: the names file, sway's exit or the deadline. Watching for the
    // exit reports a refused configuration at once instead of after the full 90 seconds.
    while (!QFile::exists(names)) {
        if (!m_compositor->isRunning() || deadline.hasExpired()) {
            m_error = QStringLiteral("sway did not start (%1): %2")
                          .arg(m_compositor->isRunning() ? QStringLiteral("no answer")
                                                         : QStringLiteral("exit status %1")
                                                               .arg(m_compositor->exitCode().value_or(-1)),
                              swayLogTail(m_log));
            return;
        }
        QThread::msleep(20);
    }
    QFile file(names);
    const QStringList lines = file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'))
                                                             : QStringList();
    // Three names, each ended by a newline, split into four parts with the last one empty, so a
    // good file passes with size 4. An empty name means sway or XWayland did not set that
    // variable.
    if (lines.size() < 3 || lines[0].isEmpty() || lines[1].isEmpty() || lines[2].isEmpty()) {
        m_error = QStringLiteral("sway did not name its sockets and XWayland's display: ") + lines.join(QLatin1Char('|'));
        return;
    }
    m_waylandName = lines[0];
    m_xDisplay = lines[1];
    m_ipcSocket = lines[2];
    m_running = true;
}

SwaySession::~SwaySession()
{
    // The compositor goes before its folder, so that it is not still writing there during the
    // removal. The error_code overload keeps a failed removal from throwing out of the destructor.
    if (m_compositor)
        m_compositor->terminate();
    if (!m_runtimeDir.isEmpty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_runtimeDir.toStdString(), ignored);
    }
}

void SwaySession::stop()
{
    // m_compositor stays set, and the destructor calls terminate on it again.
    if (m_compositor)
        m_compositor->terminate();
    m_running = false;
}

QMap<QString, QString> SwaySession::environment() const
{
    return {
        { QStringLiteral("PATH"), qEnvironmentVariable("PATH") },
        { QStringLiteral("HOME"), m_runtimeDir },
        { QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir },
        { QStringLiteral("WAYLAND_DISPLAY"), waylandSocket() },
        { QStringLiteral("DISPLAY"), m_xDisplay },
        { QStringLiteral("SWAYSOCK"), m_ipcSocket },
        { QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland") },
        { QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8") },
    };
}

// The command prefix that runs a program as the session's user with exactly that environment.
QStringList SwaySession::asUser(const QMap<QString, QString>& environment) const
{
    // As root this gives "setpriv --reuid=65534 --regid=65534 --clear-groups env -i NAME=value
    // ...", and otherwise just the part from env on. --clear-groups drops root's supplementary
    // groups, and env -i keeps the test's own variables, such as its DISPLAY, away from the
    // program.
    QStringList command;
    if (m_asNobody)
        command << QStringLiteral("setpriv") << QStringLiteral("--reuid=%1").arg(kNobody)
                << QStringLiteral("--regid=%1").arg(kNobody) << QStringLiteral("--clear-groups");
    command << QStringLiteral("env") << QStringLiteral("-i");
    for (auto it = environment.begin(); it != environment.end(); ++it)
        command << it.key() + QLatin1Char('=') + it.value();
    return command;
}

std::unique_ptr<ChildProcess> SwaySession::spawn(const QString& program, const QStringList& arguments) const
{
    const QStringList command = asUser(environment());
    ChildProcess::Options options;
    options.program = command.first();
    options.arguments = command.mid(1) + QStringList { program } + arguments;
    // The log is named after the last part of the program's path: "/usr/bin/foot" writes to
    // foot.log. Two programs of the same name therefore share one log path.
    options.stderrPath = m_runtimeDir + QStringLiteral("/%1.log").arg(program.section(QLatin1Char('/'), -1));
    return ChildProcess::spawn(options);
}

std::unique_ptr<ChildProcess> SwaySession::startTerminal(
    const QString& program, const QStringList& arguments, const QString& focusedAs, const QString& out) const
{
    // The ready file appears only after stty has set raw mode, so input sent once it exists
    // arrives unchanged; bytes that come before cat reads wait in the terminal. out is put into
    // the shell line unquoted, so it must hold no spaces or shell characters, and the session's
    // user must be able to write there.
    const QString shell = QStringLiteral("stty raw -echo; touch %1.ready; exec cat > %1").arg(out);
    auto process = spawn(program, arguments + QStringList { QStringLiteral("sh"), QStringLiteral("-c"), shell });
    // The pid comparison works because setpriv and env replace themselves with the next command,
    // leaving the terminal under the pid that was spawned. The file check comes first, so swaymsg
    // is not run until the shell is ready.
    if (!process
        || !waitFor([&] {
               // This terminal's own window, by its process: another of the same kind may hold the focus meanwhile.
               return QFileInfo::exists(out + QStringLiteral(".ready")) && focusedWindow() == focusedAs
                   && focusedProcess() == process->pid();
           }))
        return nullptr;
    return process;
}

std::optional<QByteArray> SwaySession::swaymsg(const QStringList& arguments) const
{
    // Runs as the test's own user with the socket named outright, not through asUser, so it does
    // not depend on a SWAYSOCK in the test's environment.
    const CommandResult result = runCommand(
        QStringLiteral("swaymsg"), QStringList { QStringLiteral("-s"), m_ipcSocket } + arguments, 30s);
    if (!result.succeeded())
        return std::nullopt;
    return result.standardOutput;
}

QJsonObject SwaySession::focusedTreeNode() const
{
    const auto tree = swaymsg({ QStringLiteral("-t"), QStringLiteral("get_tree") });
    return tree ? focusedNode(QJsonDocument::fromJson(*tree).object()) : QJsonObject();
}

qint64 SwaySession::focusedProcess() const
{
    // A missing pid reads as 0, which covers a failed swaymsg, a tree without focus and a focused
    // node that is no window.
    return focusedTreeNode().value(QStringLiteral("pid")).toInteger();
}

QString SwaySession::focusedWindow() const
{
    const QJsonObject node = focusedTreeNode();
    const QString type = node.value(QStringLiteral("type")).toString();
    // With no window focused, sway can mark a workspace as the focused node; the type check turns
    // that into an empty answer.
    if (type != QStringLiteral("con") && type != QStringLiteral("floating_con"))
        return {};
    if (node.value(QStringLiteral("shell")).toString() == QStringLiteral("xwayland"))
        return QStringLiteral("x11:")
            + node.value(QStringLiteral("window_properties")).toObject().value(QStringLiteral("class")).toString();
    return node.value(QStringLiteral("app_id")).toString();
}

QStringList SwaySession::windowNames() const
{
    QStringList names;
    if (const auto tree = swaymsg({ QStringLiteral("-t"), QStringLiteral("get_tree") }))
        collectWindowNames(QJsonDocument::fromJson(*tree).object(), names);
    return names;
}

QString SwaySession::focusedTitle() const
{
    return focusedTreeNode().value(QStringLiteral("name")).toString();
}

std::optional<QRect> SwaySession::windowRect(const QString& title) const
{
    const auto tree = swaymsg({ QStringLiteral("-t"), QStringLiteral("get_tree") });
    const QJsonObject node = tree ? nodeTitled(QJsonDocument::fromJson(*tree).object(), title) : QJsonObject();
    if (node.isEmpty())
        return std::nullopt;
    const QJsonObject rect = node.value(QStringLiteral("rect")).toObject();
    return QRect(rect.value(QStringLiteral("x")).toInt(), rect.value(QStringLiteral("y")).toInt(),
        rect.value(QStringLiteral("width")).toInt(), rect.value(QStringLiteral("height")).toInt());
}

bool SwaySession::moveTo(QPoint point) const
{
    return swaymsg({ QStringLiteral("seat"), QStringLiteral("-"), QStringLiteral("cursor"), QStringLiteral("set"),
        QString::number(point.x()), QString::number(point.y()) }).has_value();
}

bool SwaySession::clickAt(QPoint point) const
{
    // Press and release are separate swaymsg runs. The && chain below stops at the first failure,
    // so a failed move is not followed by a click at the old position.
    const auto button = [this](const char* action) {
        return swaymsg({ QStringLiteral("seat"), QStringLiteral("-"), QStringLiteral("cursor"),
                   QString::fromLatin1(action), QStringLiteral("button1") })
            .has_value();
    };
    return moveTo(point) && button("press") && button("release");
}
