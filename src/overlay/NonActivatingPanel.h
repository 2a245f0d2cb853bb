#pragma once

#include <QPainterPath>
#include <QWidget>

class ScreenSpace;

// A borderless floating window that never takes the keyboard focus: a frameless tool window that
// does not accept focus, shows without activating and stays above other windows. Without a
// compositor X11 has no alpha, so rounded content sets a window mask through setRoundedMask().
class NonActivatingPanel : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NonActivatingPanel)
public:
    enum class Mouse { Ignored, Received };
    explicit NonActivatingPanel(Mouse mouse = Mouse::Ignored, QWidget* parent = nullptr);

    // Shows and raises the panel without activating it; the focused application keeps the focus.
    void orderFrontRegardless();
    // Places the panel at a frame of the y-up screen space.
    void setScreenFrame(const QRectF& frame, const ScreenSpace& space);
    // The window's shape: a rounded rectangle in widget coordinates (an empty rectangle clears the mask).
    void setRoundedMask(const QRectF& shape, double radius);
    // The window takes the outline of the path (in its own coordinates); an empty path clears it.
    void setShapeMask(const QPainterPath& shape);
};
