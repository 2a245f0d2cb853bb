/*
 * Shows a small coloured dot just right of the notch, in a panel of its own that ignores the
 * mouse. show() locates the notch, builds the panel on first use, moves it if needed and hands the
 * kind to the view, which paints it. hide() clears the kind but keeps the panel for the next
 * show().
 */
#include "agent/hud/AgentRestingDot.h"

#include "agent/hud/NotchWingsView.h"
#include "overlay/NonActivatingPanel.h"
#include "overlay/ScreenSpace.h"
#include "overlay/notch/NotchGeometry.h"
#include "overlay/notch/NotchScreens.h"
#include "platform/Log.h"

#include <QPainter>

#include <cmath>

namespace {
constexpr double dotSide = 6;
constexpr double dotMargin = 4;
// 6 + 2 * 4 = 14, the same size frameFor() gives, so view, mask and screen frame agree.
constexpr double windowSide = dotSide + 2 * dotMargin;

// Halves away from zero, as the dot's placement wants.
double roundPoint(double value)
{
    return std::round(value);
}

// For a notch at x 600, y 868, 200 wide and 32 high, the dot's origin is (806, 881): 800 + 6 and
// 868 + 16 - 3. The 3 is half of dotSide and must change with it.
QRectF dotSquare(const QRectF& notch)
{
    // y-up: the notch's vertical centre is its bottom edge plus half its height.
    return QRectF(roundPoint(notch.right() + 6), roundPoint(notch.y() + notch.height() / 2 - 3), dotSide, dotSide);
}

std::optional<QRectF> programNotch(NotchWingsView& wings)
{
    const auto screens = NotchScreens::current();
    const auto notched = NotchGeometry::notchedScreen(screens, 0);
    // A setup without a notched screen has no place for the dot.
    if (!notched)
        return std::nullopt;
    // The wings' target screen wins; the notched screen is the fallback and also goes into the
    // geometry call as its reference.
    std::optional<NotchScreen> screen = wings.targetScreen();
    if (!screen)
        screen = screens[size_t(*notched)];
    const auto rects = NotchGeometry::notchGeometry(*screen, &screens[size_t(*notched)]);
    if (!rects)
        return std::nullopt;
    return rects->notch;
}
} // namespace

AgentRestingDotView::AgentRestingDotView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// In the 14-point window this gives an origin of 4, equal to dotMargin, so the painted dot lands
// exactly on dotSquare().
QRectF AgentRestingDotView::dotRect(const QSizeF& size)
{
    return QRectF(roundPoint(size.width() / 2 - 3), roundPoint(size.height() / 2 - 3), dotSide, dotSide);
}

void AgentRestingDotView::paintEvent(QPaintEvent*)
{
    if (!kind)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(agentAlertKindColor(*kind));
    painter.drawEllipse(dotRect(QSizeF(size())));
}

AgentRestingDot::AgentRestingDot(std::shared_ptr<NotchWingsView> wings)
    : m_wings(std::move(wings))
{
    QStringList absent;
    fillEmptyRole<NullNotchWingsView>(m_wings, "wings", absent);
    if (!absent.isEmpty())
        qv::log(QStringLiteral("AGENT pallino: senza ") + absent.join(QStringLiteral(", ")));
}

// A callable finder makes show() bypass the wings; the null wings keep m_wings valid to
// dereference.
AgentRestingDot::AgentRestingDot(NotchFinder finder)
    : m_wings(std::make_shared<NullNotchWingsView>())
    , m_finder(std::move(finder))
{
}

AgentRestingDot::~AgentRestingDot() = default;

QRectF AgentRestingDot::frameFor(const QRectF& notch)
{
    return dotSquare(notch).adjusted(-dotMargin, -dotMargin, dotMargin, dotMargin);
}

bool AgentRestingDot::inHoverZone(const QRectF& notch, QPointF pointer)
{
    const auto contains = [pointer](const QRectF& r) {
        return pointer.x() >= r.left() && pointer.x() <= r.right() && pointer.y() >= r.top()
            && pointer.y() <= r.bottom();
    };
    // The zones overlap: for a notch ending at x 800 the first reaches 808 and the second starts
    // at 802, so a pointer moving from notch to dot does not leave the zone between them.
    return contains(notch.adjusted(-8, -8, 8, 8)) || contains(frameFor(notch));
}

bool AgentRestingDot::isVisible() const
{
    return m_panel && m_panel->isVisible();
}

void AgentRestingDot::show(AgentAlertKind kind)
{
    const std::optional<QRectF> notch = m_finder ? m_finder() : programNotch(*m_wings);
    // With no notch to sit beside, a dot already on screen is hidden instead of staying at its old
    // place.
    if (!notch) {
        hide();
        return;
    }
    if (!m_panel) {
        m_panel = std::make_unique<NonActivatingPanel>(NonActivatingPanel::Mouse::Ignored);
        m_panel->setObjectName(QStringLiteral("agent-resting-dot"));
        m_panel->setAttribute(Qt::WA_TranslucentBackground);
        // The panel is the parent and owns the view; m_view is valid only as long as m_panel.
        m_view = new AgentRestingDotView(m_panel.get());
        m_view->setGeometry(0, 0, int(windowSide), int(windowSide));
        // Without a compositor the window has no alpha: its shape is the dot.
        const QRectF dot = AgentRestingDotView::dotRect(QSizeF(windowSide, windowSide));
        m_panel->resize(int(windowSide), int(windowSide));
        // Half a point more on each side turns the 6-point dot into a 7-point mask with radius
        // 3.5, still a full circle.
        m_panel->setRoundedMask(dot.adjusted(-0.5, -0.5, 0.5, 0.5), dotSide / 2 + 0.5);
    }
    const QRectF frame = frameFor(*notch);
    m_notch = notch;
    m_kind = kind;
    // A repeated show() at the same place only updates the kind and repaints.
    if (m_frame != frame) {
        m_frame = frame;
        m_panel->setScreenFrame(frame, ScreenSpace::current());
    }
    m_view->setGeometry(0, 0, int(windowSide), int(windowSide));
    m_view->kind = kind;
    m_view->update();
    if (!m_panel->isVisible())
        m_panel->orderFrontRegardless();
}

void AgentRestingDot::hide()
{
    // m_frame is kept, so the next show() beside an unmoved notch skips the placement.
    m_kind.reset();
    if (m_view)
        m_view->kind.reset();
    if (m_panel)
        m_panel->hide();
}
