#include "core/SettingsKeys.h"
#include "ProgramLog.h"
#include "WindowPixels.h"

#include "onboarding/OnboardingWindowController.h"
#include "platform/UserDefaults.h"
#include "support/BackendProcess.h"
#include "support/DesktopTestHelpers.h"
#include "support/LogLines.h"
#include "support/ProgramOnDisplay.h"
#include "support/TestEnvironment.h"
#include "support/XvfbSession.h"
#include "BuildPaths.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

namespace {

QString runOnDisplay(const XvfbSession& session, const QString& program, const QStringList& arguments)
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), session.displayName());
    tool.setProcessEnvironment(env);
    tool.start(program, arguments);
    tool.waitForFinished(30000);
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// The smallest size the window lets itself be made (the program's minimum in WM_NORMAL_HINTS), with the
// decorations the window manager put around it: a minimum larger than the screen puts a part of the window off it
// whatever the window manager does. None when the window gives no minimum.
std::optional<QSize> minimumFrame(const XvfbSession& session, const QString& window)
{
    const QString hints = runOnDisplay(
        session, QStringLiteral("xprop"), { QStringLiteral("-id"), window, QStringLiteral("WM_NORMAL_HINTS") });
    const auto match = QRegularExpression(QStringLiteral("minimum size: (\\d+) by (\\d+)")).match(hints);
    if (!match.hasMatch())
        return std::nullopt;
    const auto inside = clientRect(session.displayName(), window);
    const auto outside = windowFrame(session.displayName(), window);
    const QSize decorations = inside && outside ? outside->size() - inside->size() : QSize();
    return QSize(match.captured(1).toInt(), match.captured(2).toInt()) + decorations;
}

// The program's visible windows titled Quenvale, the largest first.
std::optional<QString> largestWindow(const XvfbSession& session, qint64 pid)
{
    const QString found = runOnDisplay(session, QStringLiteral("xdotool"),
        { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid),
            QStringLiteral("--name"), QStringLiteral("^Quenvale$") });
    std::optional<QString> best;
    int bestArea = 0;
    for (const QString& line : found.split(u'\n', Qt::SkipEmptyParts)) {
        const auto rect = windowRect(session, line.trimmed());
        if (rect && rect->width() * rect->height() > bestArea) {
            bestArea = rect->width() * rect->height();
            best = line.trimmed();
        }
    }
    return best;
}

// The window settles once the window manager has framed it: the same frame twice in a row, inside the screen.
bool settlesInside(const XvfbSession& session, const QString& window, const QRect& screen, QRect* last)
{
    std::optional<QRect> previous;
    return waitUntil([&] {
        const auto frame = windowFrame(session.displayName(), window);
        if (!frame)
            return false;
        *last = *frame;
        const bool stable = previous == frame;
        previous = frame;
        if (stable && screen.contains(*frame))
            return true;
        pump(200);
        return false;
    });
}

QProcessEnvironment scaledEnvironment(const XvfbSession& session, const BackendProcess& backend, const char* scale)
{
    QProcessEnvironment env = programEnvironment(session.displayName(), &backend);
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(scale));
    // No model ever comes from the public hub in a test: the first start's download fails and its notice shows.
    env.insert(QStringLiteral("QUENVALE_MODEL_HUB_BASE"), QStringLiteral("http://127.0.0.1:9/hub"));
    return env;
}

// The usual laptop and desktop screens at the usual scales: each its own case, so that each starts the program
// once and a busy machine runs one in well under a case's limit.
struct ScreenAndScale {
    QSize screen;
    const char* scale;
};

void PrintTo(const ScreenAndScale& value, std::ostream* out)
{
    *out << value.screen.width() << "x" << value.screen.height() << " at " << value.scale;
}

std::string caseName(const ::testing::TestParamInfo<ScreenAndScale>& info)
{
    return QStringLiteral("%1x%2_at_%3")
        .arg(info.param.screen.width())
        .arg(info.param.screen.height())
        .arg(QString::fromLatin1(info.param.scale).replace(u'.', u'_'))
        .toStdString();
}

class WindowsFitEveryScreen : public ::testing::TestWithParam<ScreenAndScale> {
protected:
    void SetUp() override
    {
        for (const char* program : { "Xvfb", "openbox", "xdotool", "xprop", "xwininfo" })
            ASSERT_TRUE(haveProgram(QString::fromLatin1(program))) << program << " is needed (scripts/setup installs it)";
        ASSERT_TRUE(m_backend.start()) << m_backend.error().toStdString();
        m_session = std::make_unique<XvfbSession>(GetParam().screen);
        ASSERT_TRUE(m_session->isRunning()) << m_session->error().toStdString();
        UserDefaults::standard().removeAll();
    }

    [[nodiscard]] QRect screen() const { return QRect(QPoint(0, 0), GetParam().screen); }
    [[nodiscard]] QProcessEnvironment environment() const
    {
        return scaledEnvironment(*m_session, m_backend, GetParam().scale);
    }

    // QV_KEEP_SHOTS=<folder> keeps what the window shows, to look at.
    void keep(const QString& window, const QString& what) const
    {
        const QString folder = qEnvironmentVariable("QV_KEEP_SHOTS");
        const auto rect = windowRect(*m_session, window);
        if (folder.isEmpty() || !rect)
            return;
        QDir().mkpath(folder);
        const auto info = ::testing::UnitTest::GetInstance()->current_test_info();
        windowPixels(m_session->displayName(), window, QRect(QPoint(0, 0), rect->size()))
            .save(folder + QLatin1Char('/') + what + QLatin1Char('-') + QString::fromLatin1(info->name()).section(u'/', -1)
                + QStringLiteral(".png"));
    }

    BackendProcess m_backend;
    std::unique_ptr<XvfbSession> m_session;
};

// A new user's first start: the onboarding, with the notice of the download that failed for want of a network,
// lies inside the screen.
TEST_P(WindowsFitEveryScreen, TheOnboardingWithTheFailedDownloadsNoticeLiesInside)
{
    const LogMark mark;
    RunningProgram program(environment());
    ASSERT_TRUE(mark.waitFor(QStringLiteral("onboarding: finestra a schermo"))) << mark.since().toStdString();
    EXPECT_TRUE(mark.waitFor(QStringLiteral("fallito"))) << mark.since().toStdString();
    std::optional<QString> window;
    ASSERT_TRUE(waitUntil([&] { return (window = largestWindow(*m_session, program.process.processId())).has_value(); }));
    QRect frame;
    EXPECT_TRUE(settlesInside(*m_session, *window, screen(), &frame))
        << "the onboarding at " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    // A screen too short for the pages but wide enough: they scroll up and down only. The window is wider than the
    // pages by their vertical scroll bar, else that bar would cover the pages' last pixels and bring a sideways one.
    const qreal scale = QString::fromLatin1(GetParam().scale).toDouble();
    const auto pages = QSizeF(OnboardingWindowController::width, OnboardingWindowController::height) * scale;
    constexpr int kRoomForABar = 40;
    const auto client = clientRect(m_session->displayName(), *window);
    ASSERT_TRUE(client);
    if (client->height() < pages.height() && screen().width() >= pages.width() + kRoomForABar * scale)
        EXPECT_GT(client->width(), pages.width()) << "the pages' vertical scroll bar takes their width";
    keep(*window, QStringLiteral("onboarding"));
    program.stop();
}

// A returning user's second start opens the main window: its frame, title bar included, lies inside the screen.
TEST_P(WindowsFitEveryScreen, TheMainWindowWithItsTitleBarLiesInside)
{
    QString failure;
    ASSERT_TRUE(becomeReturningUser(&failure)) << failure.toStdString();
    const QProcessEnvironment env = environment();
    const LogMark mark;
    RunningProgram program(env);
    ASSERT_TRUE(mark.waitFor(QStringLiteral("avvio: sequenza di lancio completata"))) << mark.since().toStdString();
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(QV_PROGRAM_PATH), {});
    ASSERT_TRUE(second.waitForFinished(30000));
    ASSERT_TRUE(mark.waitFor(QStringLiteral("finestra principale: mostrata"))) << mark.since().toStdString();
    std::optional<QString> window;
    const QSize size = GetParam().screen;
    ASSERT_TRUE(waitUntil([&] {
        window = largestWindow(*m_session, program.process.processId());
        const auto rect = window ? windowRect(*m_session, *window) : std::nullopt;
        return rect && rect->width() >= size.width() / 3;
    }));
    QRect frame;
    EXPECT_TRUE(settlesInside(*m_session, *window, screen(), &frame))
        << "the main window at " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    keep(*window, QStringLiteral("main"));
    program.stop();
}

// The window a helper opened the way the program opens it (the settings window and each of its sheets, the
// developer page's larger window, the MCP guide over the settings, the feedback, analytics and admin windows, the
// update alert): its X window,
// once it shows; none when the helper gave up.
std::optional<QString> helperWindow(QProcess& helper, QString* parent)
{
    QString window;
    waitUntil([&] {
        helper.waitForReadyRead(100);
        while (helper.canReadLine()) {
            const QStringList words = QString::fromUtf8(helper.readLine()).trimmed().split(u' ');
            if (words.size() == 2 && words.at(0) == QLatin1String("parent"))
                *parent = words.at(1);
            if (words.size() == 2 && words.at(0) == QLatin1String("dialog"))
                window = words.at(1);
        }
        return !window.isEmpty() || helper.state() == QProcess::NotRunning;
    });
    return window.isEmpty() ? std::nullopt : std::optional<QString>(window);
}

// Every window and sheet the program opens, at this scale on this screen, frame and title bar included, lies
// inside the screen: each one opened in turn, by the code the program opens it with.
TEST_P(WindowsFitEveryScreen, EveryWindowAndSheetLiesInside)
{
    const char* const windows[]
        = { "settings", "shortcuts", "settings-dev", "mcp-guide", "feedback", "analytics", "admin", "update" };
    for (const char* name : windows) {
        SCOPED_TRACE(name);
        QProcess helper;
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        helper.setProcessEnvironment(env);
        helper.start(QStringLiteral(QV_DIALOG_HELPER_PATH), { QString::fromLatin1(name) });
        QString parent;
        const std::optional<QString> window = helperWindow(helper, &parent);
        ASSERT_TRUE(window) << "the window never opened: " << helper.readAllStandardError().toStdString();
        QRect frame;
        EXPECT_TRUE(settlesInside(*m_session, *window, screen(), &frame))
            << name << " at " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        if (const auto minimum = minimumFrame(*m_session, *window))
            EXPECT_TRUE(minimum->width() <= screen().width() && minimum->height() <= screen().height())
                << name << " cannot be made smaller than " << minimum->width() << "x" << minimum->height();
        keep(*window, QString::fromLatin1(name));
        if (!parent.isEmpty()) {
            QRect parentFrame;
            EXPECT_TRUE(settlesInside(*m_session, parent, screen(), &parentFrame))
                << "the window under it at " << parentFrame.x() << "," << parentFrame.y() << " " << parentFrame.width()
                << "x" << parentFrame.height();
        }
        helper.terminate();
        if (!helper.waitForFinished(5000))
            helper.kill();
        helper.waitForFinished(5000);
    }
}

INSTANTIATE_TEST_SUITE_P(WindowsFitOnDisplay, WindowsFitEveryScreen,
    ::testing::Values(ScreenAndScale { QSize(1366, 768), "1" }, ScreenAndScale { QSize(1366, 768), "1.25" },
        ScreenAndScale { QSize(1366, 768), "1.5" }, ScreenAndScale { QSize(1366, 768), "2" },
        ScreenAndScale { QSize(1920, 1080), "1" }, ScreenAndScale { QSize(1920, 1080), "1.25" },
        ScreenAndScale { QSize(1920, 1080), "1.5" }, ScreenAndScale { QSize(1920, 1080), "2" }),
    caseName);

// A new user's first start speaks the desktop's language when it is one of the twelve, else English; the
// onboarding opens in it.
TEST(WindowsFitOnDisplay, TheFirstStartSpeaksTheDesktopsLanguage)
{
    for (const char* program : { "Xvfb", "openbox" })
        ASSERT_TRUE(haveProgram(QString::fromLatin1(program))) << program << " is needed (scripts/setup installs it)";
    BackendProcess backend;
    ASSERT_TRUE(backend.start()) << backend.error().toStdString();
    XvfbSession session(QSize(1920, 1080));
    ASSERT_TRUE(session.isRunning()) << session.error().toStdString();
    const struct {
        const char* lang;
        const char* expected;
    } rows[] = { { "ar_EG.UTF-8", "ar" }, { "ru_RU.UTF-8", "ru" }, { "ja_JP.UTF-8", "en" } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.lang);
        UserDefaults::standard().removeAll();
        QProcessEnvironment env = scaledEnvironment(session, backend, "1");
        env.remove(QStringLiteral("LC_ALL"));
        env.remove(QStringLiteral("LC_MESSAGES"));
        env.remove(QStringLiteral("LANGUAGE"));
        env.insert(QStringLiteral("LANG"), QString::fromLatin1(row.lang));
        const LogMark mark;
        RunningProgram program(env);
        ASSERT_TRUE(mark.waitFor(QStringLiteral("onboarding: finestra a schermo"))) << mark.since().toStdString();
        EXPECT_TRUE(mark.since().contains(
            QStringLiteral("avvio: prima volta, lingua dell'interfaccia dal desktop: ") + QLatin1String(row.expected)))
            << mark.since().toStdString();
        EXPECT_EQ(UserDefaults::standard().stringValue(SettingsKeys::appLanguage.name()), QString::fromLatin1(row.expected));
        program.stop();
    }
}

// The onboarding has no title bar: a drag along its top moves it.
TEST(WindowsFitOnDisplay, TheFramelessOnboardingMovesWhenItsTopIsDragged)
{
    for (const char* program : { "Xvfb", "openbox", "xdotool" })
        ASSERT_TRUE(haveProgram(QString::fromLatin1(program))) << program << " is needed (scripts/setup installs it)";
    BackendProcess backend;
    ASSERT_TRUE(backend.start()) << backend.error().toStdString();
    XvfbSession session(QSize(1920, 1080));
    ASSERT_TRUE(session.isRunning()) << session.error().toStdString();
    UserDefaults::standard().removeAll();
    const LogMark mark;
    RunningProgram program(scaledEnvironment(session, backend, "1"));
    ASSERT_TRUE(mark.waitFor(QStringLiteral("onboarding: finestra a schermo"))) << mark.since().toStdString();
    std::optional<QString> window;
    ASSERT_TRUE(waitUntil([&] { return (window = largestWindow(session, program.process.processId())).has_value(); }));
    QRect before;
    ASSERT_TRUE(settlesInside(session, *window, QRect(0, 0, 1920, 1080), &before));
    const QPoint grab = before.topLeft() + QPoint(before.width() / 2, 12);
    ASSERT_TRUE(session.xdotool({ QStringLiteral("mousemove"), QString::number(grab.x()), QString::number(grab.y()) }));
    ASSERT_TRUE(session.xdotool({ QStringLiteral("mousedown"), QStringLiteral("1") }));
    for (int step = 1; step <= 8; ++step) {
        session.xdotool({ QStringLiteral("mousemove"), QString::number(grab.x() - 10 * step),
            QString::number(grab.y() + 8 * step) });
        pump(50);
    }
    ASSERT_TRUE(session.xdotool({ QStringLiteral("mouseup"), QStringLiteral("1") }));
    EXPECT_TRUE(waitUntil([&] {
        const auto now = windowRect(session, *window);
        return now && now->topLeft() != before.topLeft();
    })) << "the window stayed at " << before.x() << "," << before.y();
}

} // namespace
