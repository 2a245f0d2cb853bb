// qv_unasked_probe OUT before|early|active|beside: a window of ours on the X display in $DISPLAY, and a notice nobody
// asked for presented before that window is brought to the front (before: the notice is on the screen first), while
// it is being mapped (early) or once it holds the focus (active). It writes "main <id>" and "notice <id>" (the X
// windows) to OUT, each once known. beside: no window of ours, another application in front, and the notice placed
// as the shell's notices are (centred on the screen), knowing the desktop's frontmost window as the start gives it.
#include "core/QuietMoments.h"
#include "platform/FrontmostApplication.h"
#include "platform/linux/LinuxFacilities.h"
#include "uikit/WindowPlacement.h"

#include <QApplication>
#include <QFile>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <functional>
#include <memory>

namespace {
void say(const QString& out, const QString& line)
{
    QFile file(out);
    if (file.open(QIODevice::Append))
        file.write((line + QLatin1Char('\n')).toUtf8());
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: qv_unasked_probe OUT before|early|active\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QByteArray moment = argv[2];

    QWidget main;
    main.setWindowTitle(QStringLiteral("Quenvale main"));
    // Room beside it for the notice on the test's screen.
    main.setGeometry(60, 60, 560, 420);
    QWidget* notice = new QWidget;
    notice->setWindowTitle(QStringLiteral("Quenvale notice"));
    notice->resize(320, 140);
    const auto present = [&] {
        presentUnasked(notice, QStringLiteral("Quenvale notice"));
        say(out, QStringLiteral("notice %1").arg(notice->winId()));
    };
    // As a window of ours is brought to the front: its activation is sent once the window is mapped.
    const auto bringMain = [&] {
        main.show();
        main.raise();
        main.activateWindow();
        say(out, QStringLiteral("main %1").arg(main.winId()));
    };
    // Calls then once ready holds, checked as the event loop turns.
    const auto once = [&](std::function<bool()> ready, std::function<void()> then) {
        auto* poll = new QTimer(&app);
        QObject::connect(poll, &QTimer::timeout, [poll, ready, then] {
            if (!ready())
                return;
            poll->stop();
            then();
        });
        poll->start(20);
    };
    if (moment == "beside") {
        QuietMoments::shared().setFrontmost(
            LinuxFacilities::makeX11FrontmostApplication(qEnvironmentVariable("DISPLAY")));
        // As the program's start has it on X11: some window managers give every new window the focus.
        QuietMoments::shared().setWindowFocusMarks(
            LinuxFacilities::makeX11WindowFocusMarks(qEnvironmentVariable("DISPLAY")));
        fitAndCentre(notice);
        present();
        // "framed" once the window manager's frame is known and the placement has settled: the same geometry over
        // more than the window fitting's check interval.
        auto stable = std::make_shared<int>(0);
        auto last = std::make_shared<QRect>();
        once(
            [notice, stable, last] {
                const bool framed = notice->isVisible() && notice->frameGeometry() != notice->geometry();
                *stable = framed && notice->geometry() == *last ? *stable + 1 : 0;
                *last = notice->geometry();
                return *stable >= 5;
            },
            [&] { say(out, QStringLiteral("framed")); });
    } else if (moment == "before") {
        present();
        once([&] { return notice->isVisible(); }, bringMain);
    } else if (moment == "early") {
        bringMain();
        present();
    } else {
        bringMain();
        once([&] { return QApplication::activeWindow() == &main; }, present);
    }
    return app.exec();
}
