// The program's dialogs on a small real screen, as the window manager places them: each opens centred on the
// window it stands on (or on the screen) and inside the screen, its frame included.
#include "platform/ChildProcess.h"
#include "support/DesktopTestHelpers.h"
#include "support/TestEnvironment.h"
#include "support/XvfbSession.h"
#include "BuildPaths.h"

#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

// A namespace of its own: the file may share a unity build with the other program tests.
namespace dialog_placement {

const QSize screenSize(1024, 700);

// The window's frame (title bar and borders included) on the display, by the X server's and the window manager's
// word: the client's place from xwininfo (xdotool counts the frame's offset twice), the frame's extents from the
// property the manager sets.
std::optional<QRect> frameRect(const XvfbSession& session, const QString& window)
{
    const auto ask = [&](const QStringList& command) {
        return QString::fromUtf8(runCommand(QStringLiteral("env"),
            QStringList { QStringLiteral("DISPLAY=") + session.displayName() } + command, std::chrono::seconds(10))
                                     .standardOutput);
    };
    static const QRegularExpression clientPattern(
        QStringLiteral("Absolute upper-left X:\\s+(-?\\d+).*Absolute upper-left "
                       "Y:\\s+(-?\\d+).*Width:\\s+(\\d+).*Height:\\s+(\\d+)"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression extentsPattern(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)"));
    const auto client = clientPattern.match(ask({ QStringLiteral("xwininfo"), QStringLiteral("-id"), window }));
    const auto extents = extentsPattern.match(
        ask({ QStringLiteral("xprop"), QStringLiteral("-id"), window, QStringLiteral("_NET_FRAME_EXTENTS") }));
    if (!client.hasMatch() || !extents.hasMatch())
        return std::nullopt;
    const auto at = [](const QRegularExpressionMatch& m, int i) { return m.captured(i).toInt(); };
    return QRect(at(client, 1), at(client, 2), at(client, 3), at(client, 4))
        .adjusted(-at(extents, 1), -at(extents, 3), at(extents, 2), at(extents, 4));
}

// The frame once the window manager has placed it: the same rectangle twice in a row.
std::optional<QRect> settledFrame(const XvfbSession& session, const QString& window)
{
    std::optional<QRect> last;
    std::optional<QRect> settled;
    waitFor([&] {
        const std::optional<QRect> now = frameRect(session, window);
        if (now && now == last)
            settled = now;
        last = now;
        QThread::msleep(200);
        return settled.has_value();
    });
    return settled;
}

std::string text(const QRect& r)
{
    return QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y()).toStdString();
}

struct Case {
    const char* dialog;
    bool onParent; // centred on the window it stands on, else on the screen
};

TEST(DialogPlacementOnDisplay, TheProgramsDialogsOpenCentredAndInsideASmallScreen)
{
    for (const char* program : { "xprop", "xwininfo" })
        ASSERT_TRUE(haveProgram(QString::fromLatin1(program))) << program << " is needed for this test";
    XvfbSession xvfb(screenSize);
    ASSERT_TRUE(xvfb.isRunning()) << xvfb.error().toStdString();
    const QRect screen(QPoint(), screenSize);
    const Case cases[] = { { "notice", true }, { "update", false }, { "admin", false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        QProcess helper;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), xvfb.displayName());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        helper.setProcessEnvironment(environment);
        helper.start(QStringLiteral(QV_DIALOG_HELPER_PATH), { QString::fromLatin1(c.dialog) });
        QString parent;
        QString dialog;
        waitFor([&] {
            helper.waitForReadyRead(100);
            while (helper.canReadLine()) {
                const QStringList words = QString::fromUtf8(helper.readLine()).trimmed().split(u' ');
                if (words.size() == 2 && words.at(0) == QLatin1String("parent"))
                    parent = words.at(1);
                if (words.size() == 2 && words.at(0) == QLatin1String("dialog"))
                    dialog = words.at(1);
            }
            return !dialog.isEmpty() || helper.state() == QProcess::NotRunning;
        });
        ASSERT_FALSE(dialog.isEmpty()) << "the dialog never opened: " << helper.readAllStandardError().toStdString();
        const std::optional<QRect> frame = settledFrame(xvfb, dialog);
        ASSERT_TRUE(frame) << "the window manager never placed the dialog";
        EXPECT_TRUE(screen.contains(*frame)) << "the frame, " << text(*frame) << ", leaves the screen";
        QRect anchor = screen;
        if (c.onParent) {
            const std::optional<QRect> parentFrame = settledFrame(xvfb, parent);
            ASSERT_TRUE(parentFrame);
            anchor = *parentFrame;
        }
        // Within the rounding of odd sizes.
        const QPoint off = frame->center() - anchor.center();
        EXPECT_LE(off.manhattanLength(), 2) << text(*frame) << " is not centred on " << text(anchor);
        helper.terminate();
        if (!helper.waitForFinished(5000))
            helper.kill();
        helper.waitForFinished(5000);
    }
}

} // namespace dialog_placement
