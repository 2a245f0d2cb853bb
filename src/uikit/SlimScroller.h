#pragma once

class QScrollBar;
class QWidget;

// A slim vertical scroller in the ink of the scheme the widget sits in, on a clear track without arrows.
void styleSlimScroller(QScrollBar* bar, const QWidget* schemeSource);
