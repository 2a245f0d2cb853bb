// The action menu of a program of ours on a real X display, closed by clicks that xdotool makes:
// in another program's window, on our own window, and on one of the menu's rows.
#include "support/DesktopTestHelpers.h"
#include "support/TestEnvironment.h"
#include "support/XvfbSession.h"

#include <QFile>
#include <QFileInfo>
#include <QRect>

#include <gtest/gtest.h>

namespace {

QString program(const QString& relative)
{
    return buildDir() + relative;
}

class ActionMenuX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : { "Xvfb", "openbox", "xdotool", "xprop" })
            ASSERT_TRUE(haveProgram(QString::fromLatin1(name))) << name << " is needed for the X11 tests";
        ASSERT_TRUE(xvfb.isRunning()) << xvfb.error().toStdString();
    }

    // The other program: a plain X window of its own, in the top-left corner.
    void startOtherProgram()
    {
        const QString out = testHome() + QStringLiteral("/other.txt");
        other = xvfb.spawn(program(QStringLiteral("/tests/support/XTextReceiver/qv_x_text_receiver")),
            { out, QStringLiteral("--class"), QStringLiteral("QvOther") });
        ASSERT_TRUE(other);
        ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(out + QStringLiteral(".ready")); }))
            << "the other program never showed its window";
        const auto found = xvfb.xdotoolResult({ QStringLiteral("search"), QStringLiteral("--sync"),
            QStringLiteral("--class"), QStringLiteral("QvOther") });
        ASSERT_TRUE(found.succeeded());
        otherWindow
            = QString::fromUtf8(found.standardOutput).split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0).trimmed();
        ASSERT_FALSE(otherWindow.isEmpty());
    }

    // Our program with its menu open; answers the menu's panel on the screen.
    QRect startProbeWithMenuOpen()
    {
        out = testHome() + QStringLiteral("/probe-%1.txt").arg(++probes);
        // An earlier case in this process may have left a probe file of the same name.
        QFile::remove(out);
        probe = xvfb.spawn(program(QStringLiteral("/tests/uikit/x11/qv_action_menu_probe")), { out });
        EXPECT_TRUE(probe);
        if (!probe)
            return {};
        EXPECT_TRUE(waitFor([&] { return !lineStarting(QStringLiteral("open ")).isEmpty(); }))
            << "the menu never opened: " << readText(out).toStdString();
        return rectOf(lineStarting(QStringLiteral("open ")));
    }

    QString lineStarting(const QString& prefix) const
    {
        for (const QString& line : readText(out).split(QLatin1Char('\n')))
            if (line.startsWith(prefix))
                return line;
        return {};
    }

    static QRect rectOf(const QString& line)
    {
        const QStringList parts = line.split(QLatin1Char(' '));
        return parts.size() == 5 ? QRect(parts[1].toInt(), parts[2].toInt(), parts[3].toInt(), parts[4].toInt())
                                 : QRect();
    }

    bool clickAt(QPoint screen)
    {
        return xvfb.xdotool({ QStringLiteral("mousemove"), QString::number(screen.x()), QString::number(screen.y()),
            QStringLiteral("click"), QStringLiteral("1") });
    }

    bool closed() const { return !lineStarting(QStringLiteral("closed")).isEmpty(); }

    XvfbSession xvfb;
    std::unique_ptr<ChildProcess> other;
    QString otherWindow;
    std::unique_ptr<ChildProcess> probe;
    QString out;
    int probes = 0;
};

TEST_F(ActionMenuX11Test, AClickInAnotherProgramClosesTheMenu)
{
    startOtherProgram();
    const QRect menu = startProbeWithMenuOpen();
    ASSERT_FALSE(menu.isEmpty());
    const QRect ours = rectOf(lineStarting(QStringLiteral("window ")));
    // A point inside the other program's window, away from every window of ours.
    ASSERT_TRUE(xvfb.xdotool({ QStringLiteral("mousemove"), QStringLiteral("--window"), otherWindow,
        QStringLiteral("40"), QStringLiteral("40") }));
    const auto where = xvfb.xdotoolResult({ QStringLiteral("getmouselocation"), QStringLiteral("--shell") });
    ASSERT_TRUE(where.succeeded());
    QPoint point;
    for (const QString& line : QString::fromUtf8(where.standardOutput).split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("X=")))
            point.setX(line.mid(2).toInt());
        if (line.startsWith(QStringLiteral("Y=")))
            point.setY(line.mid(2).toInt());
    }
    ASSERT_FALSE(ours.contains(point)) << "the windows overlap";
    ASSERT_FALSE(menu.contains(point));
    EXPECT_FALSE(closed()); // moving the pointer is no click
    // Our window never takes the focus, so the program is never deactivated: only the click counts.
    ASSERT_TRUE(clickAt(point));
    EXPECT_TRUE(waitFor([&] { return closed(); })) << readText(out).toStdString();
    EXPECT_TRUE(lineStarting(QStringLiteral("picked")).isEmpty());
}

TEST_F(ActionMenuX11Test, AClickOnOurWindowClosesAndAClickOnARowPicks)
{
    QRect menu = startProbeWithMenuOpen();
    ASSERT_FALSE(menu.isEmpty());
    const QRect ours = rectOf(lineStarting(QStringLiteral("window ")));
    // Our own window, away from the menu and its button.
    ASSERT_TRUE(clickAt(QPoint(ours.left() + 30, ours.bottom() - 30)));
    ASSERT_TRUE(waitFor([&] { return closed(); })) << readText(out).toStdString();

    // A row: the press lands on the menu (which stays), the release picks; the action runs after the close.
    probe.reset();
    menu = startProbeWithMenuOpen();
    ASSERT_FALSE(menu.isEmpty());
    // The first row: 16 of clear margin, 6 of padding, 32 high.
    ASSERT_TRUE(clickAt(QPoint(menu.left() + 16 + 6 + 40, menu.top() + 16 + 6 + 16)));
    EXPECT_TRUE(waitFor([&] { return !lineStarting(QStringLiteral("picked")).isEmpty(); }))
        << readText(out).toStdString();
    EXPECT_TRUE(closed());
}

} // namespace
