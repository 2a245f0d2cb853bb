// A notice nobody asked for on a real X display (Xvfb + openbox): beside a window of ours it shows above that
// window, which keeps the focus, whether that window came to the front after the notice, while it showed, or
// already held the focus. The window manager leaves a window that takes no focus under the focused one unless it
// belongs to it.
#include "support/DesktopTestHelpers.h"
#include "support/EachWindowManager.h"
#include "support/TestEnvironment.h"
#include "support/XvfbSession.h"

#include <QFile>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>

#include <optional>

#include <gtest/gtest.h>

namespace {

// The ids of a root window property's windows, as xprop prints them.
QList<quint64> rootWindows(const XvfbSession& xvfb, const QString& property)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
        { QStringLiteral("-display"), xvfb.displayName(), QStringLiteral("-root"), QStringLiteral("-notype"),
            property });
    if (!xprop.waitForFinished(-1) || xprop.exitCode() != 0)
        return {};
    QList<quint64> ids;
    const QString text = QString::fromUtf8(xprop.readAllStandardOutput());
    for (const QRegularExpressionMatch& match : QRegularExpression(QStringLiteral("0x[0-9a-f]+")).globalMatch(text))
        ids.append(match.captured().toULongLong(nullptr, 16));
    return ids;
}

// A window's frame on the screen as the X server has it: its place and size with the window manager's decorations.
QRect frameOf(const XvfbSession& xvfb, quint64 window)
{
    const auto run = [&](const QString& program, const QStringList& arguments) {
        QProcess process;
        process.start(program, arguments);
        return process.waitForFinished(-1) && process.exitCode() == 0
            ? QString::fromUtf8(process.readAllStandardOutput())
            : QString();
    };
    const QString id = QString::number(window);
    const QString info = run(
        QStringLiteral("xwininfo"), { QStringLiteral("-display"), xvfb.displayName(), QStringLiteral("-id"), id });
    const QString extents = run(QStringLiteral("xprop"),
        { QStringLiteral("-display"), xvfb.displayName(), QStringLiteral("-id"), id, QStringLiteral("-notype"),
            QStringLiteral("_NET_FRAME_EXTENTS") });
    const auto field = [&](const QString& name) {
        const QRegularExpressionMatch match = QRegularExpression(name + QStringLiteral(":\\s*(-?\\d+)")).match(info);
        return match.hasMatch() ? std::optional<int>(match.captured(1).toInt()) : std::nullopt;
    };
    const QRegularExpressionMatch margins
        = QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)")).match(extents);
    const auto x = field(QStringLiteral("Absolute upper-left X"));
    const auto y = field(QStringLiteral("Absolute upper-left Y"));
    const auto width = field(QStringLiteral("Width"));
    const auto height = field(QStringLiteral("Height"));
    if (!x || !y || !width || !height || !margins.hasMatch())
        return {};
    return QRect(*x, *y, *width, *height)
        .adjusted(-margins.captured(1).toInt(), -margins.captured(3).toInt(), margins.captured(2).toInt(),
            margins.captured(4).toInt());
}

quint64 windowNamed(const QString& out, const QString& name)
{
    for (const QString& line : readText(out).split(QLatin1Char('\n')))
        if (line.startsWith(name + QLatin1Char(' ')))
            return line.mid(name.size() + 1).toULongLong();
    return 0;
}

TEST(UnaskedNoticeX11, ShowsAboveOurWindowWhichKeepsTheFocus)
{
    for (const char* name : { "Xvfb", "openbox", "xprop", "xwininfo" })
        ASSERT_TRUE(haveProgram(QString::fromLatin1(name))) << name << " is needed for the X11 tests";
    for (const char* moment : { "before", "early", "active" }) {
        SCOPED_TRACE(moment);
        XvfbSession xvfb;
        ASSERT_TRUE(xvfb.isRunning()) << xvfb.error().toStdString();
        const QString out = testHome() + QStringLiteral("/unasked-%1.txt").arg(QLatin1String(moment));
        QFile::remove(out);
        const auto probe = xvfb.spawn(
            buildDir() + QStringLiteral("/tests/uikit/x11/qv_unasked_probe"), { out, QString::fromLatin1(moment) });
        ASSERT_TRUE(probe);
        quint64 main = 0;
        quint64 notice = 0;
        QList<quint64> stacking;
        bool active = false;
        // Our window holds the focus with the notice above it (the stacking lists bottom to top). The window
        // manager puts our window first once it is activated, so a notice left under it never gets there.
        const bool above = waitFor([&] {
            main = windowNamed(out, QStringLiteral("main"));
            notice = windowNamed(out, QStringLiteral("notice"));
            stacking = rootWindows(xvfb, QStringLiteral("_NET_CLIENT_LIST_STACKING"));
            active = main && rootWindows(xvfb, QStringLiteral("_NET_ACTIVE_WINDOW")).value(0) == main;
            return active && stacking.contains(main) && stacking.indexOf(notice) > stacking.indexOf(main);
        });
        EXPECT_TRUE(above) << (active ? "the notice is under our window" : "our window never held the focus") << "\n"
                           << readText(out).toStdString();
        // Nor over our window, whose buttons the user is about to click: beside it, where the screen has room.
        QRect mainFrame, noticeFrame;
        const bool clear = above && waitFor([&] {
            mainFrame = frameOf(xvfb, main);
            noticeFrame = frameOf(xvfb, notice);
            return !mainFrame.isEmpty() && !noticeFrame.isEmpty() && !noticeFrame.intersects(mainFrame);
        });
        EXPECT_TRUE(clear) << "the notice at " << noticeFrame.x() << "," << noticeFrame.y() << " "
                           << noticeFrame.width() << "x" << noticeFrame.height() << " covers our window at "
                           << mainFrame.x() << "," << mainFrame.y() << " " << mainFrame.width() << "x"
                           << mainFrame.height();
    }
}

// With another application in front (an xterm in the middle of the screen), the notice stands beside its window,
// where the screen has room, instead of centred over it, and leaves it the focus, whatever the window manager's rules
// for giving new windows the focus.
class UnaskedNoticeX11UnderEachWindowManager : public ::testing::TestWithParam<WindowManager> { };
INSTANTIATE_TEST_SUITE_P(WindowManagers, UnaskedNoticeX11UnderEachWindowManager,
    eachWindowManager(), windowManagerCaseName);

TEST_P(UnaskedNoticeX11UnderEachWindowManager, StandsClearOfTheWindowInFront)
{
    for (const char* name : { "Xvfb", "xprop", "xwininfo", "xterm" })
        ASSERT_TRUE(haveProgram(QString::fromLatin1(name))) << name << " is needed for the X11 tests";
    XvfbSession xvfb(GetParam());
    ASSERT_TRUE(xvfb.isRunning()) << xvfb.error().toStdString();
    const auto terminal
        = xvfb.spawn(QStringLiteral("xterm"), { QStringLiteral("-geometry"), QStringLiteral("60x15+300+250") });
    ASSERT_TRUE(terminal);
    quint64 front = 0;
    QRect frontFrame;
    ASSERT_TRUE(waitFor([&] {
        front = rootWindows(xvfb, QStringLiteral("_NET_ACTIVE_WINDOW")).value(0);
        frontFrame = front ? frameOf(xvfb, front) : QRect();
        return !frontFrame.isEmpty();
    })) << "the xterm never held the focus";
    const QString out = testHome() + QStringLiteral("/unasked-beside.txt");
    QFile::remove(out);
    const auto probe = xvfb.spawn(
        buildDir() + QStringLiteral("/tests/uikit/x11/qv_unasked_probe"), { out, QStringLiteral("beside") });
    ASSERT_TRUE(probe);
    ASSERT_TRUE(waitFor([&] { return readText(out).contains(QStringLiteral("framed")); }))
        << "the notice never settled\n"
        << readText(out).toStdString();
    QRect noticeFrame;
    const bool clear = waitFor([&] {
        const quint64 notice = windowNamed(out, QStringLiteral("notice"));
        noticeFrame = notice && rootWindows(xvfb, QStringLiteral("_NET_CLIENT_LIST")).contains(notice)
            ? frameOf(xvfb, notice)
            : QRect();
        return !noticeFrame.isEmpty() && !noticeFrame.intersects(frontFrame);
    });
    EXPECT_TRUE(clear) << "the notice at " << noticeFrame.x() << "," << noticeFrame.y() << " " << noticeFrame.width()
                       << "x" << noticeFrame.height() << " covers the xterm at " << frontFrame.x() << ","
                       << frontFrame.y() << " " << frontFrame.width() << "x" << frontFrame.height();
    EXPECT_EQ(rootWindows(xvfb, QStringLiteral("_NET_ACTIVE_WINDOW")).value(0), front) << "the notice took the focus";
}

} // namespace
