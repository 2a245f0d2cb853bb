// qv_action_menu_probe OUT: a window of ours on the X display in $DISPLAY that never takes the focus,
// with an action menu button whose menu it opens at once. It writes what happens to OUT, one line
// each: "open X Y W H" (the menu's panel on the screen), "window X Y W H", "picked", "closed".
#include "platform/InputMonitor.h"
#include "platform/linux/LinuxFacilities.h"
#include "uikit/OutsideClickMonitor.h"
#include "uikit/QVActionMenuButton.h"
#include "uikit/QVActionMenuPanel.h"

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace {
QString g_out;

void say(const QString& line)
{
    QFile file(g_out);
    if (file.open(QIODevice::Append))
        file.write((line + QLatin1Char('\n')).toUtf8());
}

QString rectText(const QRect& r)
{
    return QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: qv_action_menu_probe OUT\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    g_out = QString::fromLocal8Bit(argv[1]);
    QString error;
    auto monitor = LinuxFacilities::makeX11InputMonitor(QString(), &error);
    if (!monitor) {
        say(QStringLiteral("error ") + error);
        return 1;
    }
    (void)OutsideClickMonitor::shared().setMonitor(monitor);

    QWidget window;
    window.setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.setGeometry(600, 420, 320, 240);
    QVActionMenuItem item;
    item.title = QStringLiteral("Rinomina");
    item.icon = QStringLiteral("pencil");
    QObject::connect(item.trigger.get(), &ActionMenuTrigger::triggered, &window, [] { say(QStringLiteral("picked")); });
    auto* button = new QVActionMenuButton(
        QStringLiteral("Altre opzioni"), 30, [item] { return QList { item }; }, Scheduler::main(), &window);
    button->setGeometry(270, 10, 30, 30);
    window.show();

    bool opened = false;
    bool wasOpen = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!window.windowHandle() || !window.windowHandle()->isExposed())
            return;
        if (!opened) {
            opened = true;
            button->toggle();
            auto* panel = QVActionMenuPanel::shared().panel();
            if (!panel) {
                say(QStringLiteral("error no panel"));
                return;
            }
            wasOpen = true;
            say(QStringLiteral("window ") + rectText(window.frameGeometry()));
            say(QStringLiteral("open ") + rectText(panel->geometry()));
        } else if (wasOpen && !button->isOpen()) {
            wasOpen = false;
            say(QStringLiteral("closed"));
        }
    });
    poll.start();
    return app.exec();
}
