// A window shown without modality or activation, and a label: nothing modal.
#include <QLabel>

QWidget* plantedNotice(const QString& text)
{
    auto* label = new QLabel(text);
    label->setAttribute(Qt::WA_ShowWithoutActivating);
    label->show();
    label->raise();
    return label;
}
