// A dialog opened through a pointer, with the modality in a variable: the making names it.
#include <QDialog>

QDialog* plantedDialog(QWidget* over, bool modal)
{
    QDialog* dialog = new QDialog(over);
    dialog->setWindowModality(modal ? Qt::WindowModal : Qt::ApplicationModal);
    return dialog;
}

void plantedRun(QDialog* dialog)
{
    dialog->exec();
}
