// A file dialog nobody asked for.
#include <QFileDialog>

QString plantedFileDialog()
{
    return QFileDialog::getOpenFileName(nullptr, QStringLiteral("Planted"));
}
