// A plain window made modal and handed the keyboard.
#include <QWidget>

void plantedModality(QWidget* window)
{
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
    window->activateWindow();
}
