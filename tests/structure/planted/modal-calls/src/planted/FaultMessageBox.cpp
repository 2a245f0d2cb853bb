// A message box the program opens by itself.
#include <QMessageBox>

void plantedWarning()
{
    QMessageBox::warning(nullptr, QStringLiteral("Planted"), QStringLiteral("A notice nobody asked for"));
}
