#include "uikit/KitFocus.h"

#include "uikit/QVTheme.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QWidget>

namespace {
constexpr const char* keyboardFocusProperty = "qvKeyboardFocus";
constexpr const char* shotProperty = "qvFocusRingShot";
// Notes where the focus came from and turns Return into a click, for the Qt buttons the kit adopts.
class ButtonKeys final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A button being destroyed still sends events, when it is no longer a button.
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button)
            return false;
        if (event->type() == QEvent::FocusIn) {
            KitFocus::noteFocusReason(button, static_cast<QFocusEvent*>(event)->reason());
            button->update();
        } else if (event->type() == QEvent::FocusOut) {
            button->update();
        } else if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && KitFocus::isActivation(key)
                && !key->isAutoRepeat()) {
                if (button->isEnabled())
                    button->click();
                return true;
            }
        }
        return false;
    }
};
} // namespace

namespace KitFocus {

void adoptButton(QAbstractButton* button)
{
    static ButtonKeys* keys = new ButtonKeys;
    button->setFocusPolicy(Qt::StrongFocus);
    button->installEventFilter(keys);
}

QColor ringColor(const QVTheme& theme)
{
    return theme.accent();
}

void paintRing(QPainter& painter, const QPainterPath& shape, const QVTheme& theme)
{
    // The outline's inner half, so the ring never leaves the widget whatever its shape.
    QPainterPathStroker stroker;
    stroker.setWidth(2 * ringWidth);
    stroker.setJoinStyle(Qt::RoundJoin);
    const QPainterPath ring = stroker.createStroke(shape).intersected(shape);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ringColor(theme));
    painter.drawPath(ring);
    painter.restore();
}

bool isActivation(const QKeyEvent* event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    return event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

bool ringShown(const QWidget* control)
{
    if (control->property(shotProperty).toBool())
        return true;
    return control->hasFocus() && control->property(keyboardFocusProperty).toBool();
}

void noteFocusReason(QWidget* control, int reason)
{
    // A window coming back gives the focus back as it was: the ring keeps its last state.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return;
    control->setProperty(keyboardFocusProperty, reason != Qt::MouseFocusReason);
}

int stepRow(int current, int count, int step, const std::function<bool(int)>& pickable)
{
    if (count <= 0 || step == 0)
        return current;
    int row = current < 0 ? (step > 0 ? -1 : count) : current;
    for (int tries = 0; tries < count; ++tries) {
        row += step;
        if (row < 0 || row >= count)
            return current; // the ends stop the arrows; they do not wrap
        if (pickable(row))
            return row;
    }
    return current;
}

int listStep(const QKeyEvent* event)
{
    if (event->key() == Qt::Key_Up)
        return -1;
    if (event->key() == Qt::Key_Down)
        return 1;
    return 0;
}

} // namespace KitFocus
