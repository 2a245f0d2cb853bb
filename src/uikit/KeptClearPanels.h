#pragma once

#include <QList>
#include <QRect>

class QWidget;

// The floating panels of our own that stay on screen over everything (the dictation bar at rest): the windows we
// place keep clear of them, so a panel never covers a window's or a sheet's controls.
namespace KeptClearPanels {

// The panel is kept clear of while it shows, wherever it is; until it is destroyed.
void keep(QWidget* panel);
// Where the kept panels that show now lie on the screens, in global coordinates.
[[nodiscard]] QList<QRect> shownFrames();

// The part of the area a window may take: each panel in it cuts the area off from the edge it lies along (the
// nearest), where what is left keeps at least half the area's height or width; a panel further in cuts nothing.
[[nodiscard]] QRect clearOf(const QRect& area, const QList<QRect>& panels);

} // namespace KeptClearPanels
