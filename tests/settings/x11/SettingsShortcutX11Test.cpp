// Recording a new dictation shortcut on a real X display: xdotool types the combination into the sheet,
// the old grab (Alt+Space) is released and the new one reaches the program's dictation hot key.
#include "platform/GlobalHotKeys.h"
#include "platform/KeyTable.h"
#include "platform/linux/LinuxFacilities.h"
#include "support/DesktopTestHelpers.h"
#include "support/TestEnvironment.h"
#include "support/XvfbSession.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

QStringList linesOf(const QString& path)
{
    return readText(path).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TEST(SettingsShortcutX11, RecordedShortcutReplacesTheOldGrabAndReachesTheProgram)
{
    for (const char* name : { "Xvfb", "openbox", "xdotool" })
        ASSERT_TRUE(haveProgram(QString::fromLatin1(name))) << name << " is needed for the X11 tests";
    XvfbSession xvfb;
    ASSERT_TRUE(xvfb.isRunning()) << xvfb.error().toStdString();
    const QString out = testHome() + QStringLiteral("/shortcut-probe.txt");
    QFile::remove(out);
    auto probe = xvfb.spawn(buildDir() + QStringLiteral("/tests/settings/x11/qv_settings_shortcut_probe"), { out });
    ASSERT_TRUE(probe);
    ASSERT_TRUE(waitFor([&] { return linesOf(out).contains(QStringLiteral("ready")); })) << readText(out).toStdString();
    ASSERT_TRUE(linesOf(out).contains(QStringLiteral("installed 1"))) << readText(out).toStdString();
    // The window manager gives the new window the focus; make sure of it.
    (void)xvfb.xdotool({ QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("QvShortcutProbe"),
        QStringLiteral("windowfocus") });

    // Control+Alt+K is recorded and registered. (A refused key, such as Shift with a letter, stops the
    // recorder; the settings window's tests check the refusal.)
    ASSERT_TRUE(xvfb.xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+k") }));
    ASSERT_TRUE(waitFor([&] { return linesOf(out).contains(QStringLiteral("registered 1")); }))
        << readText(out).toStdString();
    EXPECT_TRUE(linesOf(out).contains(QStringLiteral("recorded Ctrl+Alt+K"))) << readText(out).toStdString();
    EXPECT_FALSE(readText(out).contains(QStringLiteral("recorded Shift+K")));

    // The old grab is gone: another client can take Alt+Space now.
    QString error;
    auto other = LinuxFacilities::makeX11GlobalHotKeys(xvfb.displayName(), &error);
    ASSERT_TRUE(other) << error.toStdString();
    EXPECT_EQ(other->registerHotKey(7, 49, KeyTable::carbonOption), GlobalHotKeys::RegisterResult::registered);
    // The new one reaches the dictation hot key (what starts a dictation in the program).
    ASSERT_TRUE(xvfb.xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+k") }));
    EXPECT_TRUE(waitFor([&] { return linesOf(out).contains(QStringLiteral("pressed")); }))
        << readText(out).toStdString();
}

} // namespace
