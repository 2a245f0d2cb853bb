// The allowed file's one message box, and a second one beside it.
#include <QMessageBox>

bool confirm(const QString& text)
{
    QMessageBox box(QMessageBox::Warning, text, text);
    return box.exec() == QMessageBox::Ok;
}

void plantedSecondBox(const QString& text)
{
    QMessageBox::information(nullptr, text, text);
}
