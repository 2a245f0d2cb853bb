#pragma once

#include <QAccessible>
#include <QWidget>

class QPainterPath;

// The base of every custom-painted interactive control: it takes the focus from Tab, runs press() on Space and
// Return (and on a screen reader's press action), draws the kit's focus ring while the keyboard put the focus
// there, and tells assistive technology its role, name, state and value through one interface of the kit.
class KitControl : public QWidget {
    Q_OBJECT
public:
    // Arrow keys that move the focus to the neighbouring control of the same group (the rows of a list, the tabs
    // of a bar, the swatches of a chooser): the controls with the same group under the same parent.
    enum class Arrows { none, vertical, horizontal, both };

    explicit KitControl(QAccessible::Role role, QWidget* parent = nullptr);

    // What a click does.
    virtual void press() = 0;

    [[nodiscard]] QAccessible::Role accessibleRole() const { return m_role; }
    // The name a screen reader reads: the accessible name when one is set, else the control's own words, else the
    // words beside it that name it (a settings row's title).
    [[nodiscard]] QString accessibleText() const;
    // The control's own words (a button's label); none by default.
    [[nodiscard]] virtual QString ownText() const { return {}; }
    // The words beside the control: its name when it has none of its own, else its description.
    void setLabelText(const QString& text);
    [[nodiscard]] QString labelText() const { return m_labelText; }
    virtual void addAccessibleState(QAccessible::State& state) const;
    [[nodiscard]] virtual QString accessibleValue() const { return {}; }

    void setArrows(Arrows arrows) { m_arrows = arrows; }
    // The renderer's focused frame.
    void setFocusRingForShot(bool shown);

    // A control's words or state changed: screen readers hear it.
    void announceName();
    void announceState(QAccessible::State changed);
    void announceValue();

protected:
    // The ring along the control's shape while it shows.
    void paintFocusRing(QPainter& painter, const QPainterPath& shape) const;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // Moves the focus to the group's neighbour in that direction (-1, +1); false at either end.
    bool focusNeighbour(int step);

private:
    QAccessible::Role m_role;
    QString m_labelText;
    Arrows m_arrows = Arrows::none;
};

namespace KitAccessibility {
// Names a control from the words beside it: a kit control's label text (the kit controls inside a holder), another
// widget's accessible name when it has none of its own.
void nameFromLabel(QWidget* control, const QString& label);
// The words a holder of texts shows (its labels and kit texts, in order), to name a control that wraps them.
[[nodiscard]] QString wordsOf(const QWidget* holder);
} // namespace KitAccessibility
