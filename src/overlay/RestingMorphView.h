#pragma once

#include "overlay/CaretIndicatorPhase.h"
#include "overlay/RestingLook.h"
#include "platform/Clock.h"
#include "uikit/FrameTicker.h"

#include <QDateTime>
#include <QPointF>
#include <QWidget>

#include <optional>

class UserDefaults;

// The resting bar's view: a thin capsule at a screen edge that grows into the labelled "Dictate"
// button under the pointer, or into the pill during a dictation, and turns into a round badge while
// dragged. Pointer positions its signals carry are in the y-up screen space.
class RestingMorphView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RestingMorphView)
public:
    // defaults: the settings its look follows; it outlives the view, as the clock and the scheduler do.
    RestingMorphView(const UserDefaults& defaults, Clock& clock, Scheduler& scheduler);

    // The eased morph value; crossing 0.999 upwards pops the keycaps, falling below 0.6 ends the pop.
    void setProgress(double value);
    void setThinking(std::optional<CaretIndicatorPhase> phase, const QDateTime& start);
    void setThinkingWords(std::optional<int> words);
    void setEdge(const QString& edge);
    void setActiveTarget(QSizeF target);
    void setDictationProgress(double value);
    void setDragBadge(bool on);

    // The pointer, in screen space (what the mouse events forward).
    void pointerEntered();
    void pressed(QPointF screenPoint);
    void dragged(QPointF screenPoint);
    void released();
    // The edge the badge would snap to where the drag is now (the owner's answer to dragMoved).
    void setDragEdge(const QString& edge) { m_dragEdge = edge; }

    [[nodiscard]] QString edge() const { return m_edge; }
    [[nodiscard]] double progress() const { return m_progress; }
    [[nodiscard]] double keycapPop() const;
    [[nodiscard]] bool keycapPopRunning() const { return m_popTicker.isRunning(); }
    [[nodiscard]] double dictationProgress() const { return m_dictationProgress; }
    [[nodiscard]] QSizeF activeTarget() const { return m_activeTarget; }
    [[nodiscard]] bool dragBadge() const { return m_dragBadge; }
    [[nodiscard]] bool isDragging() const { return m_isDragging; }
    [[nodiscard]] QString dragEdge() const { return m_dragEdge; }
    [[nodiscard]] std::optional<CaretIndicatorPhase> thinkingPhase() const { return m_thinkingPhase; }
    [[nodiscard]] std::optional<int> thinkingWords() const { return m_thinkingWords; }
    // What a paint draws now (the current settings, read afresh).
    [[nodiscard]] RestingLook::Render describe() const;

    // The unscaled labelled-button shape: (max(label width + 32, 70), 36).
    [[nodiscard]] static QSizeF buttonTarget(const UserDefaults& defaults);

Q_SIGNALS:
    void hoverEntered();
    // The press became a drag: the bar turns into the badge.
    void dragBegan();
    void dragMoved(QPointF screenPoint);
    // The drag ended: the badge snaps to the edge last set.
    void snapCommitted(const QString& edge);
    // A click on the bar.
    void dictateRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void paintBadge(QPainter& painter);

    const UserDefaults& m_defaults;
    Clock& m_clock;
    QString m_edge = QStringLiteral("bottom");
    std::optional<CaretIndicatorPhase> m_thinkingPhase;
    QDateTime m_thinkingStart;
    std::optional<int> m_thinkingWords;
    FrameTicker m_thinkingTicker;
    double m_progress = 0;
    bool m_popEnded = true; // keycapPop at rest (1) with no animation
    bool m_popArmed = true; // the next full expansion pops the keycaps
    FrameTicker m_popTicker;
    double m_dictationProgress = 0;
    QSizeF m_activeTarget;
    bool m_dragBadge = false;
    bool m_isDragging = false;
    bool m_pressed = false;
    QPointF m_mouseDownAt;
    QString m_dragEdge = QStringLiteral("bottom");
};
