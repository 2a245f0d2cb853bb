#pragma once

#include <QPainterPath>
#include <QWidget>

class ScreenSpace;

// A borderless floating window that never takes the keyboard focus: a frameless tool window that
// does not accept focus, shows without activating and stays above other windows. Without a
// compositor X11 has no alpha, so rounded content sets a window mask through setRoundedMask().
// Panels stack by level: every window that stays on top shares one layer, so a panel brought to the
// front is raised above the panels of its level and the panels of higher levels are raised over it.
class NonActivatingPanel : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NonActivatingPanel)
public:
    enum class Mouse { Ignored, Received };
    // The drop-target veils lie under the panels of the dictation (bar, pill, drag badge, caret indicator).
    static constexpr int veilLevel = 24;
    static constexpr int panelLevel = 25;
    // The onboarding's celebration flies over the bar.
    static constexpr int celebrationLevel = 26;

    explicit NonActivatingPanel(Mouse mouse = Mouse::Ignored, QWidget* parent = nullptr);
    ~NonActivatingPanel() override;

    void setLevel(int level) { m_level = level; }
    [[nodiscard]] int level() const { return m_level; }
    // Shows and raises the panel without activating it; the focused application keeps the focus.
    void orderFrontRegardless();
    // Places the panel at a frame of the y-up screen space.
    void setScreenFrame(const QRectF& frame, const ScreenSpace& space);
    // The window's shape: a rounded rectangle in widget coordinates (an empty rectangle clears the mask).
    void setRoundedMask(const QRectF& shape, double radius);
    // The window takes the outline of the path (in its own coordinates); an empty path clears it.
    void setShapeMask(const QPainterPath& shape);

private:
    int m_level = panelLevel;
};
