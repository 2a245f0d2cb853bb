#pragma once

#include <QColor>

#include <functional>

class QAbstractButton;
class QKeyEvent;
class QPainter;
class QPainterPath;
class QVTheme;
class QWidget;

// The keyboard look and keys every interactive control of the kit shares: the one focus ring (the theme's
// accent, 2 points, just inside the control's own shape) and the keys that press a control.
namespace KitFocus {

inline constexpr double ringWidth = 2;

[[nodiscard]] QColor ringColor(const QVTheme& theme);
// Draws the ring along the shape, inset by half its width so it stays inside the widget.
void paintRing(QPainter& painter, const QPainterPath& shape, const QVTheme& theme);
// Space, Return and Enter without Control, Alt or Super: what a click does.
[[nodiscard]] bool isActivation(const QKeyEvent* event);
// The ring shows while the focus came from the keyboard (Tab, a shortcut, a sheet giving it back), not after
// a click; the renderer forces it with the "qvFocusRingShot" property.
[[nodiscard]] bool ringShown(const QWidget* control);
void noteFocusReason(QWidget* control, int reason);
// A Qt button painted by the kit's hand (the onboarding's): it takes the focus, Return and Enter click it as
// Space does, and its paintEvent draws the ring with ringShown.
void adoptButton(QAbstractButton* button);
// The row an arrow moves to in a list of count rows: from current (-1: none yet) by step, skipping rows that
// cannot be picked; current itself when no other row can.
[[nodiscard]] int stepRow(int current, int count, int step, const std::function<bool(int)>& pickable);
// The list arrow a key is: -1 up, +1 down, 0 none.
[[nodiscard]] int listStep(const QKeyEvent* event);

} // namespace KitFocus
