/*
 * Gives the kit's custom-painted controls their keys, their focus ring and their accessible
 * interface. A key press reaches keyPressEvent, which either runs the subclass's press() or moves
 * the focus among sibling controls; a screen reader's action reaches the same press() through
 * KitAccessibleControl. Those interfaces copy nothing: they ask the control for name, value and
 * state at each query. The announce methods only report that something changed, so the new value
 * has to be in place before they are called.
 */
#include "uikit/KitControl.h"

#include "uikit/KitFocus.h"
#include "uikit/KitText.h"
#include "uikit/QVTheme.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

namespace {

// What assistive technology sees of a kit control: its role, the name and value it gives, its state on top of
// the widget's own (focusable, focused, disabled…), and a press or toggle action that does what a click does.
class KitAccessibleControl final : public QAccessibleWidget {
public:
    explicit KitAccessibleControl(KitControl* control)
        : QAccessibleWidget(control, control->accessibleRole())
    {
    }

    QString text(QAccessible::Text t) const override
    {
        const KitControl* c = control();
        switch (t) {
        case QAccessible::Name:
            return c->accessibleText();
        case QAccessible::Value:
            return c->accessibleValue();
        case QAccessible::Description: {
            if (!c->accessibleDescription().isEmpty())
                return c->accessibleDescription();
            // The row's title describes a control that has words of its own.
            return c->accessibleText() == c->labelText() ? QString() : c->labelText();
        }
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        control()->addAccessibleState(s);
        return s;
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        // The control's own action goes first, ahead of what the base class offers, such as
        // setting the focus.
        names.prepend(ownAction());
        return names;
    }

    void doAction(const QString& action) override
    {
        if (action == ownAction()) {
            // A disabled control still consumes the action, so it never falls through to the base
            // class.
            if (control()->isEnabled())
                control()->press();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

    QStringList keyBindingsForAction(const QString& action) const override
    {
        if (action == ownAction())
            return { QStringLiteral("Space"), QStringLiteral("Return") };
        return QAccessibleWidget::keyBindingsForAction(action);
    }

private:
    KitControl* control() const { return static_cast<KitControl*>(object()); }
    // Listing, running and key bindings all take the name from here, so they agree. Only the
    // CheckBox role toggles; a radio button presses.
    QString ownAction() const
    {
        return control()->accessibleRole() == QAccessible::CheckBox ? toggleAction() : pressAction();
    }
};

// Null for other objects leaves them to Qt's remaining factories and its defaults.
QAccessibleInterface* kitFactory(const QString&, QObject* object)
{
    if (auto* control = qobject_cast<KitControl*>(object))
        return new KitAccessibleControl(control);
    return nullptr;
}

} // namespace

KitControl::KitControl(QAccessible::Role role, QWidget* parent)
    : QWidget(parent)
    , m_role(role)
{
    // A static local is initialised once, so the first control built installs the factory and
    // later ones skip it.
    static const bool installed = [] {
        QAccessible::installFactory(kitFactory);
        return true;
    }();
    (void)installed;
    setFocusPolicy(Qt::StrongFocus);
}

QString KitControl::accessibleText() const
{
    if (!accessibleName().isEmpty())
        return accessibleName();
    // A button with the words "Save" beside the label "File" is named "Save" and described by
    // "File"; without words of its own it is named "File" and has no description.
    const QString own = ownText();
    return own.isEmpty() ? m_labelText : own;
}

void KitControl::setLabelText(const QString& text)
{
    if (text == m_labelText)
        return;
    m_labelText = text;
    announceName();
}

void KitControl::addAccessibleState(QAccessible::State&) const { }

void KitControl::setFocusRingForShot(bool shown)
{
    // KitFocus::ringShown reads this property by the same name and then shows the ring even
    // without focus.
    setProperty("qvFocusRingShot", shown);
    update();
}

void KitControl::announceName()
{
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

// The flags in changed mark which states moved, not their new values; listeners read those back
// through state().
void KitControl::announceState(QAccessible::State changed)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

void KitControl::announceValue()
{
    if (!QAccessible::isActive())
        return;
    QAccessibleValueChangeEvent event(this, accessibleValue());
    QAccessible::updateAccessibility(&event);
}

void KitControl::paintFocusRing(QPainter& painter, const QPainterPath& shape) const
{
    if (KitFocus::ringShown(this))
        KitFocus::paintRing(painter, shape, QVTheme(QVTheme::schemeOf(this)));
}

bool KitControl::focusNeighbour(int step)
{
    if (m_arrows == Arrows::none || !parentWidget())
        return false;
    // The group is gathered afresh at each key, so hidden or disabled siblings are skipped. Its
    // order is that of children(), which raise() and lower() alter.
    QList<KitControl*> group;
    for (QObject* child : parentWidget()->children())
        if (auto* control = qobject_cast<KitControl*>(child);
            control && control->m_arrows == m_arrows && control->isVisible() && control->isEnabled())
            group.append(control);
    const qsizetype at = group.indexOf(this);
    const qsizetype next = at + step;
    // Without the test on at, a control missing from its own group (-1) would step by +1 to index
    // 0 and focus the first one. In a group of three, +1 from index 2 gives 3 and stops.
    if (at < 0 || next < 0 || next >= group.size())
        return false;
    // The Tab reason makes focusInEvent record keyboard focus, so the ring moves along with the
    // arrows.
    group[next]->setFocus(Qt::TabFocusReason);
    return true;
}

void KitControl::keyPressEvent(QKeyEvent* event)
{
    // A held key presses once: its repeats skip this branch and end in the base class.
    if (KitFocus::isActivation(event) && !event->isAutoRepeat()) {
        if (isEnabled())
            press();
        event->accept();
        return;
    }
    // In a right-to-left layout the next control lies to the left, so Left steps by +1 there.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const bool vertical = m_arrows == Arrows::vertical || m_arrows == Arrows::both;
    const bool horizontal = m_arrows == Arrows::horizontal || m_arrows == Arrows::both;
    int step = 0;
    if (vertical && event->key() == Qt::Key_Up)
        step = -1;
    else if (vertical && event->key() == Qt::Key_Down)
        step = 1;
    else if (horizontal && event->key() == Qt::Key_Left)
        step = rtl ? 1 : -1;
    else if (horizontal && event->key() == Qt::Key_Right)
        step = rtl ? -1 : 1;
    if (step != 0) {
        // The result is ignored on purpose: an arrow at the end of the group is still accepted and
        // does not travel on to the parent.
        focusNeighbour(step);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void KitControl::focusInEvent(QFocusEvent* event)
{
    // The reason exists only in this event, so it is stored for the later repaint.
    KitFocus::noteFocusReason(this, event->reason());
    update();
    QWidget::focusInEvent(event);
}

void KitControl::focusOutEvent(QFocusEvent* event)
{
    // The stored reason stays, so a window that becomes active again shows the ring as before.
    update();
    QWidget::focusOutEvent(event);
}

namespace KitAccessibility {

void nameFromLabel(QWidget* control, const QString& label)
{
    if (!control)
        return;
    if (auto* kit = qobject_cast<KitControl*>(control)) {
        kit->setLabelText(label);
        return;
    }
    // A holder of controls (a button with its popover, a field with its buttons) passes the words on.
    const auto inside = control->findChildren<KitControl*>();
    // The search goes through all levels, so every kit control in the holder gets the same label.
    for (KitControl* kit : inside)
        kit->setLabelText(label);
    if (!inside.isEmpty())
        return;
    // The property marks a name that was set here: a later label may replace it, while a name
    // given elsewhere is kept.
    if (control->accessibleName().isEmpty() || control->property("qvNamedByLabel").toBool()) {
        control->setAccessibleName(label);
        control->setProperty("qvNamedByLabel", true);
    }
}

// Texts are trimmed and blank ones dropped: "Sound", " " and " On " give "Sound, On".
QString wordsOf(const QWidget* holder)
{
    QStringList words;
    for (const QWidget* child : holder->findChildren<QWidget*>()) {
        QString text;
        if (const auto* kit = qobject_cast<const KitText*>(child))
            text = kit->text();
        else if (const auto* label = qobject_cast<const QLabel*>(child))
            text = label->text();
        if (!text.trimmed().isEmpty())
            words.append(text.trimmed());
    }
    return words.join(QStringLiteral(", "));
}

} // namespace KitAccessibility
