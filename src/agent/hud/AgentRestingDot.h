#pragma once

#include "agent/hud/AgentAlertMachine.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class NonActivatingPanel;
class NotchWingsView;

// The resting dot's drawing: a 6 pt dot in the colour of its alert kind, centred in the view.
class AgentRestingDotView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AgentRestingDotView)
public:
    explicit AgentRestingDotView(QWidget* parent = nullptr);

    std::optional<AgentAlertKind> kind;
    // The dot inside a view of this size, in the view's y-down coordinates (the square is symmetric).
    [[nodiscard]] static QRectF dotRect(const QSizeF& size);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The small coloured dot just right of the camera notch while a question or permission alert rests
// unanswered. It never takes the focus or the mouse, and stays on every desktop. The program's start builds
// one; its window is made on the first show and kept. Main thread only.
class AgentRestingDot final {
public:
    // The notch rectangle (y-up screen points) the dot goes beside; none where no screen has a notch.
    using NotchFinder = std::function<std::optional<QRectF>()>;

    // Beside the notch of the screen the wings show on, else of the notched screen; empty wings get their Null
    // (logged).
    explicit AgentRestingDot(std::shared_ptr<NotchWingsView> wings);
    // Beside the notch the finder gives (a test's screens).
    explicit AgentRestingDot(NotchFinder finder);
    ~AgentRestingDot();
    AgentRestingDot(const AgentRestingDot&) = delete;
    AgentRestingDot& operator=(const AgentRestingDot&) = delete;

    void show(AgentAlertKind kind);
    void hide();

    // The dot's 14 × 14 window beside a notch: the 6 pt dot starts 6 pt right of the notch, centred on
    // it vertically, with 4 pt around it.
    [[nodiscard]] static QRectF frameFor(const QRectF& notch);
    // The zone in which the pointer reopens the card: the notch grown by 8 pt and the dot's window.
    [[nodiscard]] static bool inHoverZone(const QRectF& notch, QPointF pointer);

    [[nodiscard]] std::optional<AgentAlertKind> kind() const { return m_kind; }
    [[nodiscard]] std::optional<QRectF> notch() const { return m_notch; }
    [[nodiscard]] NonActivatingPanel* panel() const { return m_panel.get(); }
    [[nodiscard]] AgentRestingDotView* view() const { return m_view.data(); }
    [[nodiscard]] bool isVisible() const;
    // The frame last given to the window (y-up).
    [[nodiscard]] std::optional<QRectF> frame() const { return m_frame; }

    [[nodiscard]] const std::shared_ptr<NotchWingsView>& wings() const { return m_wings; }

private:
    std::shared_ptr<NotchWingsView> m_wings;
    NotchFinder m_finder;
    std::unique_ptr<NonActivatingPanel> m_panel;
    QPointer<AgentRestingDotView> m_view;
    std::optional<AgentAlertKind> m_kind;
    std::optional<QRectF> m_notch;
    std::optional<QRectF> m_frame;
};
