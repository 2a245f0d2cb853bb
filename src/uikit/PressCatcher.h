#pragma once

class QWidget;

// Widgets that take mouse presses without being a control: a dimmed layer that keeps clicks from the page under a
// sheet, a window's drag handle, a picture that only lights up under a click, a floating card that never takes the
// keyboard (its answers have keys of their own). The keyboard has nothing to do there, so they are no Tab stops;
// every other widget that answers a press is a control, which the keyboard and screen readers reach (KitControl).
namespace PressCatcher {

void mark(QWidget* widget);
[[nodiscard]] bool isMarked(const QWidget* widget);

} // namespace PressCatcher
