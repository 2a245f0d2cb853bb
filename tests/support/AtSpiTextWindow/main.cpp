// qv_atspi_text_window READY TEXT [OUT]
// Shows a window with a text field holding TEXT (focused, caret at the end) and a password field after it
// (Tab reaches it). READY appears once the text field has the keyboard focus; OUT, when given, holds the
// field's text, rewritten at each change. Run it with
// QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 so the fields are exposed on the accessibility bus.
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString ready = QString::fromLocal8Bit(argv[1]);
    QWidget window;
    window.setWindowTitle(QStringLiteral("qv-atspi-text-window"));
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit(QString::fromUtf8(argv[2]));
    auto* password = new QLineEdit(QStringLiteral("segreto-da-non-leggere"));
    password->setEchoMode(QLineEdit::Password);
    layout->addWidget(field);
    layout->addWidget(password);
    if (argc > 3) {
        const QString out = QString::fromLocal8Bit(argv[3]);
        QObject::connect(field, &QLineEdit::textChanged, [out](const QString& text) {
            QFile file(out + QStringLiteral(".tmp"));
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                file.write(text.toUtf8());
                file.close();
                QFile::remove(out);
                file.rename(out);
            }
        });
    }
    window.resize(600, 120);
    window.show();
    window.activateWindow();
    field->setFocus();
    field->end(false);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!field->hasFocus()) {
            window.activateWindow();
            field->setFocus();
            return;
        }
        QFile file(ready);
        if (file.open(QIODevice::WriteOnly))
            file.write("ready\n");
        poll.stop();
    });
    poll.start(100);
    return app.exec();
}
