/*
 * Dims each screen with a panel that ignores the mouse, and draws circles from VeilLook as holes
 * in the dimming. show() builds one panel and one view per screen and starts the fade-in, update()
 * passes pointer moves on to the views, and hide() hands the panels to a VeilFadeOut. That object
 * can outlive the overlay, so the clock and scheduler must stay alive until its fade has ended.
 */
#include "overlay/DragTargetsOverlay.h"

#include "overlay/NonActivatingPanel.h"
#include "overlay/OverlayDesktop.h"
#include "overlay/ScreenHelpers.h"
#include "overlay/ScreenSpace.h"
#include "overlay/VeilLook.h"
#include "platform/Log.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {
constexpr std::chrono::milliseconds fadeTime { 160 };

// Hides and closes veil panels after their fade-out, whatever became of the overlay meanwhile.
class VeilFadeOut final {
public:
    // The new object owns itself: the caller gets no pointer to it, and finish() arranges its
    // deletion when the fade is over.
    static void run(QList<QPointer<NonActivatingPanel>> panels, Clock& clock, Scheduler& scheduler)
    {
        auto* fade = new VeilFadeOut(std::move(panels), scheduler);
        fade->m_ticker = std::make_unique<FrameTicker>(clock, scheduler, [fade](std::chrono::milliseconds elapsed) {
            // Opacity falls in a straight line: 40 ms in, it is 1 - 40/160 = 0.75. The cap at 1
            // keeps a late frame, say at 200 ms, from going below 0.
            const double left = 1 - std::min(1.0, double(elapsed.count()) / double(fadeTime.count()));
            for (const auto& panel : fade->m_panels) {
                if (panel)
                    panel->setWindowOpacity(left);
            }
            if (left <= 0)
                fade->finish();
        });
        fade->m_ticker->start();
    }

private:
    VeilFadeOut(QList<QPointer<NonActivatingPanel>> panels, Scheduler& scheduler)
        : m_panels(std::move(panels))
        , m_scheduler(scheduler)
    {
    }
    void finish()
    {
        // Stopped first, so that no later frame can call finish() again and schedule a second
        // delete.
        m_ticker->stop();
        for (const auto& panel : m_panels) {
            if (panel) {
                panel->hide();
                panel->deleteLater();
            }
        }
        // Not from inside the ticker's own callback.
        m_scheduler.schedule(std::chrono::milliseconds(0), [this] { delete this; });
    }
    QList<QPointer<NonActivatingPanel>> m_panels;
    Scheduler& m_scheduler;
    std::unique_ptr<FrameTicker> m_ticker;
};
} // namespace

DragTargetsOverlay::VeilView::VeilView(QRectF frame, QWidget* parent)
    : QWidget(parent)
    , screenFrame(frame)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DragTargetsOverlay::VeilView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QList<VeilLook::Circle> circles = VeilLook::circles(screenFrame, showsTargets, nearest);
    QPainterPath veil;
    // With the odd-even rule a point inside both the rectangle and one circle counts twice and
    // stays unpainted. The circle's own fill is then not laid over the dim colour.
    veil.setFillRule(Qt::OddEvenFill);
    veil.addRect(QRectF(rect()));
    for (const VeilLook::Circle& circle : circles)
        veil.addEllipse(circle.rect);
    painter.fillPath(veil, VeilLook::dimColour());
    painter.setPen(Qt::NoPen);
    for (const VeilLook::Circle& circle : circles) {
        painter.setBrush(circle.fill);
        painter.drawEllipse(circle.rect);
    }
}

DragTargetsOverlay::DragTargetsOverlay(std::shared_ptr<OverlayDesktop> desktop, Clock& clock, Scheduler& scheduler)
    : m_desktop(std::move(desktop))
    , m_clock(clock)
    , m_scheduler(scheduler)
    , m_fadeIn(clock, scheduler, [this](std::chrono::milliseconds elapsed) {
        const double opacity = std::min(1.0, double(elapsed.count()) / double(fadeTime.count()));
        fade(opacity);
        if (opacity >= 1)
            m_fadeIn.stop();
    })
{
}

DragTargetsOverlay::~DragTargetsOverlay()
{
    // Here the panels vanish at once, without the fade that hide() gives. Those already handed to
    // a VeilFadeOut are no longer in the list and finish their fade.
    m_fadeIn.stop();
    for (const auto& panel : m_panels) {
        if (panel) {
            panel->hide();
            panel->deleteLater();
        }
    }
}

void DragTargetsOverlay::fade(double opacity)
{
    for (const auto& panel : m_panels) {
        if (panel)
            panel->setWindowOpacity(opacity);
    }
}

void DragTargetsOverlay::show(const QString& nearest)
{
    // A repeated show() sends the old veils into their fade-out and starts with empty lists, so
    // screens are never covered twice by panels in m_panels.
    hide();
    const QPointF pointer = m_desktop->pointer();
    const ScreenSpace space = ScreenSpace::current();
    for (const OverlayDesktop::Screen& screen : m_desktop->screens()) {
        const QRectF frame = screen.box.frame;
        auto* panel = new NonActivatingPanel(NonActivatingPanel::Mouse::Ignored);
        panel->setLevel(NonActivatingPanel::veilLevel);
        auto* view = new VeilView(frame, panel);
        view->nearest = nearest;
        view->showsTargets = rectContainsPoint(frame, pointer);
        view->setGeometry(0, 0, int(frame.width()), int(frame.height()));
        panel->setScreenFrame(frame, space);
        // Set before the panel is shown, or the full veil would flash up until the first fade-in
        // frame.
        panel->setWindowOpacity(0);
        panel->orderFrontRegardless();
        m_panels.append(panel);
        m_views.append(view);
    }
    m_fadeIn.start();
    qv::log(QStringLiteral("drag-targets: velo su %1 schermi, nearest=%2").arg(m_panels.size()).arg(nearest));
}

void DragTargetsOverlay::update(const QString& nearest, QPointF pointer)
{
    for (VeilView* view : m_views) {
        const bool inside = rectContainsPoint(view->screenFrame, pointer);
        bool changed = inside != view->showsTargets;
        view->showsTargets = inside;
        if (view->nearest != nearest) {
            view->nearest = nearest;
            changed = true;
        }
        // When the pointer crosses to another screen with the same nearest edge, just the view it
        // left and the one it entered repaint.
        if (changed)
            view->update();
    }
}

void DragTargetsOverlay::hide()
{
    m_fadeIn.stop();
    QList<QPointer<NonActivatingPanel>> panels = std::exchange(m_panels, {});
    // The views are children of the panels and die with them, so these raw pointers must go before
    // the fade-out deletes the panels.
    m_views.clear();
    if (panels.isEmpty())
        return;
    VeilFadeOut::run(std::move(panels), m_clock, m_scheduler);
}
