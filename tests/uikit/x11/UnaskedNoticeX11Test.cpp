// A notice nobody asked for on a real X display (Xvfb + openbox): beside a window of ours it shows above that
// window, which keeps the focus, whether that window came to the front after the notice, while it showed, or
// already held the focus. The window manager leaves a window that takes no focus under the focused one unless it
// belongs to it.
#include "support/DesktopTestHelpers.h"
#include "support/TestEnvironment.h"
#include "support/XvfbSession.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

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

quint64 windowNamed(const QString& out, const QString& name)
{
    for (const QString& line : readText(out).split(QLatin1Char('\n')))
        if (line.startsWith(name + QLatin1Char(' ')))
            return line.mid(name.size() + 1).toULongLong();
    return 0;
}

TEST(UnaskedNoticeX11, ShowsAboveOurWindowWhichKeepsTheFocus)
{
    for (const char* name : { "Xvfb", "openbox", "xprop" })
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
        EXPECT_TRUE(above) << (active ? "the notice is under our window" : "our window never held the focus")
                           << "\n" << readText(out).toStdString();
    }
}

} // namespace
