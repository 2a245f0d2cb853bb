/*
 * Keeps the mark as a dynamic property on the widget itself; an unmarked widget has an invalid
 * value, which reads as false.
 */
#include "uikit/PressCatcher.h"

#include <QVariant>
#include <QWidget>

namespace PressCatcher {

namespace {
constexpr const char* property = "qvPressCatcher";
} // namespace

void mark(QWidget* widget)
{
    widget->setProperty(property, true);
}

bool isMarked(const QWidget* widget)
{
    return widget->property(property).toBool();
}

} // namespace PressCatcher
