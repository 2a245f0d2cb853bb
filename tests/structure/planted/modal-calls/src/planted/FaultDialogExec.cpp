// A dialog subclass run with exec(), and a nested event loop.
#include <QDialog>
#include <QEventLoop>

class PlantedPrompt final : public QDialog {
public:
    using QDialog::QDialog;
};

int plantedExec()
{
    PlantedPrompt prompt;
    QEventLoop loop;
    loop.exec();
    return prompt.exec();
}
