// qv_unasked_probe OUT before|early|active: a window of ours on the X display in $DISPLAY, and a notice nobody
// asked for presented before that window is brought to the front (before: the notice is on the screen first), while
// it is being mapped (early) or once it holds the focus (active). It writes "main <id>" and "notice <id>" (the X
// windows) to OUT, each once known.
#include "uikit/WindowPlacement.h"

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <functional>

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
    main.setGeometry(100, 100, 700, 500);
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
    if (moment == "before") {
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
