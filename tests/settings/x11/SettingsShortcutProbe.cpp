// A program of ours on the test's X display: the real X11 hot keys and input monitor, the dictation
// shortcut registered from the defaults, and the shortcuts sheet recording. Each event is a line of the
// file named by the first argument: "installed 1", "recorded <label>", "registered 1", "pressed".
#include "core/SettingsKeys.h"
#include "dictation/HotKeyManager.h"
#include "platform/Clock.h"
#include "platform/Facility.h"
#include "platform/GlobalHotKeys.h"
#include "platform/InputMonitor.h"
#include "platform/linux/LinuxFacilities.h"
#include "platform/UserDefaults.h"
#include "settings/ShortcutsSheet.h"

#include <QApplication>
#include <QFile>
#include <QTimer>

namespace {
QString g_out;

void say(const QString& line)
{
    QFile file(g_out);
    if (file.open(QIODevice::Append))
        file.write((line + QLatin1Char('\n')).toUtf8());
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    g_out = QString::fromLocal8Bit(argv[1]);
    const QString display = qEnvironmentVariable("DISPLAY");
    QString error;
    auto keys = LinuxFacilities::makeX11GlobalHotKeys(display, &error);
    auto monitor = LinuxFacilities::makeX11InputMonitor(display, &error);
    if (!keys || !monitor) {
        say(QStringLiteral("error ") + error);
        return 1;
    }
    Facility<GlobalHotKeys>::install(keys);
    Facility<InputMonitor>::install(monitor);
    HotKeyManager manager(HotKeyManager::dictationHotKeyId, keys);
    QObject::connect(&manager, &HotKeyManager::keyDown, [] { say(QStringLiteral("pressed")); });
    say(QStringLiteral("installed %1").arg(manager.installHotKey() ? 1 : 0));
    // The delegate's answer to a changed shortcut, as the program wires it: register again from the defaults.
    ShortcutsSheet sheet(
        UserDefaults::standard(), Scheduler::main(), monitor, [] {},
        [&manager] {
            say(QStringLiteral("recorded ")
                + UserDefaults::standard().stringValue(SettingsKeys::hotkeyCustomLabel.name()).value_or(QString()));
            say(QStringLiteral("registered %1").arg(manager.installHotKey() ? 1 : 0));
        });
    sheet.setWindowTitle(QStringLiteral("QvShortcutProbe"));
    sheet.toggleEditing();
    sheet.show();
    sheet.activateWindow();
    QTimer::singleShot(300, [] { say(QStringLiteral("ready")); });
    return app.exec();
}
