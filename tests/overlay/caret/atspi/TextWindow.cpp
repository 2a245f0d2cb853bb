// qv_caret_text_window OUT [--password]
// A window with one focused text field that exposes itself through the accessibility bus. Once the
// field has the focus in the active window it writes the caret's global rectangle as "x y w h"
// (y downward) to OUT.
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2)
        return 2;
    const QString out = arguments.at(1);
    const bool password = arguments.contains(QStringLiteral("--password"));
    QWidget window;
    window.setWindowTitle(QStringLiteral("Caret test window"));
    auto* layout = new QVBoxLayout(&window);
    QWidget* field = nullptr;
    QTextEdit* edit = nullptr;
    if (password) {
        auto* line = new QLineEdit;
        line->setEchoMode(QLineEdit::Password);
        line->setText(QStringLiteral("secret words"));
        field = line;
    } else {
        edit = new QTextEdit;
        // Qt's plain-text editor reports the character bounds of every line at the height of the first.
        edit->setAcceptRichText(false);
        edit->setPlainText(QStringLiteral("first line\nsecond line of text"));
        edit->moveCursor(QTextCursor::End);
        field = edit;
    }
    layout->addWidget(field);
    window.resize(420, 160);
    window.move(80, 120);
    window.show();
    field->setFocus();
    auto* poll = new QTimer(&window);
    QObject::connect(poll, &QTimer::timeout, &window, [&, poll] {
        if (!window.isActiveWindow() || !field->hasFocus()) {
            window.activateWindow();
            return;
        }
        poll->stop();
        QRect caret = edit ? edit->cursorRect() : QRect(0, 0, 0, field->height());
        const QPoint global = edit ? edit->viewport()->mapToGlobal(caret.topLeft()) : field->mapToGlobal(QPoint());
        QFile file(out + QStringLiteral(".tmp"));
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QStringLiteral("%1 %2 %3 %4\n")
                           .arg(global.x())
                           .arg(global.y())
                           .arg(caret.width())
                           .arg(caret.height())
                           .toUtf8());
            file.close();
            file.rename(out);
        }
    });
    poll->start(50);
    return app.exec();
}
