#pragma once

#include "overlay/QVScreenBox.h"
#include "platform/Clock.h"
#include "uikit/FrameTicker.h"

#include <QList>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <memory>

class NonActivatingPanel;
class OverlayDesktop;

// The veils over every screen while the bar is dragged: the screen under the pointer shows the drop
// targets and lights the one the bar would snap to. Panels fade in and out over 0.16 s.
class DragTargetsOverlay final {
public:
    class VeilView final : public QWidget {
    public:
        explicit VeilView(QRectF screenFrame, QWidget* parent = nullptr);
        QRectF screenFrame;
        bool showsTargets = false;
        QString nearest = QStringLiteral("bottom");

    protected:
        void paintEvent(QPaintEvent* event) override;
    };

    DragTargetsOverlay(std::shared_ptr<OverlayDesktop> desktop, Clock& clock, Scheduler& scheduler);
    ~DragTargetsOverlay();
    DragTargetsOverlay(const DragTargetsOverlay&) = delete;
    DragTargetsOverlay& operator=(const DragTargetsOverlay&) = delete;

    void show(const QString& nearest);
    void update(const QString& nearest, QPointF pointer);
    void hide();

    [[nodiscard]] const QList<VeilView*>& views() const { return m_views; }

private:
    void fade(double opacity);

    std::shared_ptr<OverlayDesktop> m_desktop;
    Clock& m_clock;
    Scheduler& m_scheduler;
    QList<QPointer<NonActivatingPanel>> m_panels;
    QList<VeilView*> m_views;
    FrameTicker m_fadeIn;
};
