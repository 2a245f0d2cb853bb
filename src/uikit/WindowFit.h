#pragma once

#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>

class QScrollArea;
class QWidget;

// Windows that open on small screens or at a large scale: a window's frame (its content and the window
// manager's decorations) stays inside the screen's available area, shrunk where it would not fit (its
// content scrolls) and moved where it would stick out. The area leaves out our own panels that stay on the
// screen (KeptClearPanels).
namespace WindowFit {

// The frame moved and shrunk into the area; unchanged when it already lies inside.
[[nodiscard]] QRect fittedFrame(const QRect& frame, const QRect& area);

// The frame moved inside the area so that it covers nothing of avoid (another application's window); where the
// area has no such room, moved to where it covers the least of it. Unchanged when it already stands clear.
[[nodiscard]] QRect frameClearOf(const QRect& frame, const QRect& avoid, const QRect& area);

// What a window of ours shows where the user works, as rectangles on the screen: the controls they click or type
// into, and the words they read.
struct Contents {
    QList<QRect> controls;
    QList<QRect> words;
};

// The same for a window of ours whose contents are known: where the area has no room beside avoid, the frame covers
// none of the controls, then as little of the words and of avoid as that allows, nearest to where it stood; where
// every place covers some controls, it covers the least of them. A frame that covers no control or words already
// stays where it is.
[[nodiscard]] QRect frameClearOf(const QRect& frame, const QRect& avoid, const Contents& contents, const QRect& area);

// From now on the window stands clear of avoid (a frame on the screen, with its contents when known) wherever it is
// placed or fitted; an empty avoid ends that.
void keepClearOf(QWidget* window, const QRect& avoid, const Contents& contents = {});

// The content rectangle of a window whose frame adds decorations around it, centred in the area and
// fitted into it, at most wanted.
[[nodiscard]] QRect centredContent(QSize wanted, const QRect& area, const QMargins& decorations);

// The content rectangle of such a window centred on a point (the window a sheet stands on) and fitted into
// the area, at most wanted.
[[nodiscard]] QRect contentCentredOn(QSize wanted, QPoint centre, const QRect& area, const QMargins& decorations);

// Decorations assumed before the window manager has put its frame around a window: a title bar.
[[nodiscard]] QMargins assumedDecorations(const QWidget* window);

// A window's minimum where the area has room for it; on a smaller screen or at a larger scale the room
// itself, so that the frame can still lie inside.
[[nodiscard]] QSize minimumWithin(QSize minimum, const QRect& area, const QMargins& decorations);

// Centres the window (on the window it stands on while that one shows, else on its screen) at most at the wanted
// content size, and from then on keeps its frame inside the screen's available area whenever it is shown, moved,
// resized or the screen changes.
void keepOnScreen(QWidget* window, QSize wanted);
// The same for a window whose content compresses down to a minimum: the window's minimum is that minimum as
// far as the screen has room for it, again whenever the window is fitted.
void keepOnScreen(QWidget* window, QSize wanted, QSize minimum);
// The same with a new wanted size (content that grew or shrank): it is resized and fitted again.
void setWantedSize(QWidget* window, QSize wanted);

// Makes the content the window's whole content, inside a frameless scroll area: where the window is smaller than
// the content's own minimum (a small screen, a large scale) the content scrolls instead of being cut.
QScrollArea* holdScrolling(QWidget* window, QWidget* content);

} // namespace WindowFit
