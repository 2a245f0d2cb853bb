#pragma once

class QAbstractScrollArea;
class QScrollBar;
class QWidget;

// A slim scroller (vertical or horizontal) in the ink of the scheme the widget sits in, on a clear track without
// arrows.
void styleSlimScroller(QScrollBar* bar, const QWidget* schemeSource);

// The area's scrollers slim and in the ink of the scheme the area is drawn in, restyled whenever that
// scheme changes: the platform's own would stay light in the dark scheme. The scheme is known only once the
// area sits in its window, and follows the desktop's.
void keepSlimScroller(QAbstractScrollArea* area);
