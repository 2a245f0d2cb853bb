/*
 * Shows dictation at a screen edge with two panels: a resting bar that grows under the pointer,
 * and a pill for a running dictation or a failed one. A ticker moves m_morphT toward
 * m_morphTarget, each step lays the bar out again, and the end of a dictation morph swaps the
 * panels. showDictating() begins a dictation and overlayRefresh() ends it; with the notch as home
 * both keep the panels hidden. activate() subscribes to the settings, so without it their changes
 * go unheard until the next layout.
 */
#include "overlay/DictationOverlay.h"

#include "core/SettingsKeys.h"

#include "core/NotchedScreen.h"
#include "core/SettingChanges.h"
#include "core/Settings.h"
#include "overlay/BarPlaceCard.h"
#include "overlay/DragTargetsOverlay.h"
#include "overlay/NonActivatingPanel.h"
#include "overlay/OverlayGeometry.h"
#include "overlay/PillOverlayView.h"
#include "overlay/RestingMorphView.h"
#include "overlay/ScreenHelpers.h"
#include "overlay/ScreenSpace.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "uikit/KeptClearPanels.h"

#include <algorithm>

namespace {
using namespace std::chrono_literals;
// The time of a full morph from 0 to 1: a tick of 0.018 s moves m_morphT by 0.1.
constexpr double morphSeconds = 0.18;
constexpr std::chrono::milliseconds hoverPollInterval = 100ms;
// Long enough to be seen from the corner of an eye, short enough not to stand in the way.
constexpr std::chrono::milliseconds failureShownFor = 3500ms;

// A QPointer, so current() gives null once the overlay is destroyed; an overlay built later takes
// the place of the earlier one.
QPointer<DictationOverlay>& currentOverlay()
{
    static QPointer<DictationOverlay> overlay;
    return overlay;
}

QString overlayPosition(const UserDefaults& defaults)
{
    return OverlayGeometry::normalizedEdge(readSetting(defaults, SettingsKeys::overlayPosition));
}

bool overlayEnabled(const UserDefaults& defaults)
{
    return readSetting(defaults, SettingsKeys::overlayEnabled);
}

bool dictationEnabled(const UserDefaults& defaults)
{
    return readSetting(defaults, SettingsKeys::dictationEnabled);
}

// Slow at both ends: 0.25 gives 0.156 and 0.5 gives 0.5. m_morphT itself stays linear and is eased
// only when the bar is laid out.
double smoothstep(double t)
{
    const double p = std::clamp(t, 0.0, 1.0);
    return p * p * (3 - 2 * p);
}
} // namespace

// Null screens become the Null object, so they need no check later. The desktop has no such
// replacement and must not be null.
DictationOverlay::DictationOverlay(UserDefaults& defaults, std::shared_ptr<const NotchedScreen> screens,
    std::shared_ptr<OverlayDesktop> desktop, Clock& clock, Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_screens(screens ? std::move(screens) : std::make_shared<NullNotchedScreen>())
    , m_desktop(std::move(desktop))
    , m_clock(clock)
    , m_scheduler(scheduler)
    , m_morphTicker(clock, scheduler)
    , m_barPlaceCard(std::make_shared<NullBarPlaceCard>())
{
    currentOverlay() = this;
}

// Null brings the Null card back, so showRestingBar() can ask without a check.
void DictationOverlay::setBarPlaceCard(std::shared_ptr<BarPlaceCard> card)
{
    m_barPlaceCard = card ? std::move(card) : std::make_shared<NullBarPlaceCard>();
}

DictationOverlay::~DictationOverlay()
{
    // clearFailure() still talks to the pill's view, so it runs before the panels are deleted;
    // each panel owns its view as a child.
    clearFailure();
    stopHoverPoll();
    m_morphTicker.stop();
    m_dragTargets.reset();
    delete m_pillPanel;
    delete m_restingPanel;
}

DictationOverlay* DictationOverlay::current()
{
    return currentOverlay();
}

bool DictationOverlay::notchIsHome() const
{
    return homeIsNotch(m_defaults, *m_screens);
}

bool DictationOverlay::barWanted() const
{
    return overlayEnabled(m_defaults) && dictationEnabled(m_defaults) && !notchIsHome();
}

// A setting of 0 means no choice. A chosen number that is not among the screens, as after
// unplugging, also falls to the first screen, but the setting is left alone, so that screen is
// used again when it returns.
std::optional<OverlayDesktop::Screen> DictationOverlay::overlayTargetScreen() const
{
    const QList<OverlayDesktop::Screen> screens = m_desktop->screens();
    if (screens.isEmpty())
        return std::nullopt;
    const qint64 chosen = readSetting(m_defaults, SettingsKeys::overlayScreen);
    if (chosen != 0) {
        for (const OverlayDesktop::Screen& screen : screens) {
            if (screen.number == chosen)
                return screen;
        }
    }
    return screens.first();
}

bool DictationOverlay::restingVisible() const
{
    return m_restingPanel && m_restingPanel->isVisible();
}

bool DictationOverlay::pillVisible() const
{
    return m_pillPanel && m_pillPanel->isVisible();
}

// Hiding the bar does not clear its frame: a hidden bar still answers with the place it last had.
std::optional<QRectF> DictationOverlay::restingFrame() const
{
    return m_restingPanel ? m_restingFrame : std::nullopt;
}

std::optional<QRectF> DictationOverlay::pillFrame() const
{
    return m_pillPanel ? m_pillFrame : std::nullopt;
}

// Can be called again: the panel and the subscriptions are made once, the layout is applied each
// time.
void DictationOverlay::activate()
{
    if (!m_restingPanel)
        buildRestingBar();
    if (!m_observing) {
        m_observing = true;
        // Queued, so a run of writes such as the two in snapToEdge() is finished before
        // defaultsChanged() reads the settings.
        onAnySettingChanged(
            m_defaults, this, [this] { defaultsChanged(); }, Qt::QueuedConnection);
        onSettingChanged(m_defaults, SettingsKeys::dictationEnabled, this, [this](bool) { dictationSwitchChanged(); });
    }
    applyLayout();
}

// Callers first check that there is no bar: a second call would replace the panel's pointer
// without deleting the old panel.
void DictationOverlay::buildRestingBar()
{
    const double length = restingBarLength(m_defaults);
    const double thickness = restingBarThickness(m_defaults);
    m_restingPanel = new NonActivatingPanel(NonActivatingPanel::Mouse::Received);
    // The bar at rest stays over everything: the windows we place keep clear of it.
    KeptClearPanels::keep(m_restingPanel);
    m_restingView = new RestingMorphView(m_defaults, m_clock, m_scheduler);
    m_restingView->setParent(m_restingPanel);
    m_restingView->setGeometry(0, 0, int(length), int(thickness + 8));
    m_restingPanel->resize(m_restingView->size());
    RestingMorphView* view = m_restingView;
    QObject::connect(view, &RestingMorphView::hoverEntered, this, [this] { hoverEntered(); });
    QObject::connect(view, &RestingMorphView::dragBegan, this, [this] { beginFreeDrag(); });
    QObject::connect(view, &RestingMorphView::dragMoved, this, [this, view](QPointF point) {
        moveFreeDrag(point);
        view->setDragEdge(nearestEdge(point));
    });
    QObject::connect(view, &RestingMorphView::snapCommitted, this, [this](const QString& edge) { snapToEdge(edge); });
    QObject::connect(view, &RestingMorphView::dictateRequested, this, &DictationOverlay::dictateRequested);
    // A phase set before the bar existed reaches its view here.
    applyThinking(*m_restingView);
}

// Puts the bar at rest where the settings say, dropping any hover or morph under way, or hides it
// when it is not wanted or a dictation runs. It does not touch the pill, so callers that end the
// pill hide it themselves.
void DictationOverlay::applyLayout()
{
    if (barWanted() && !m_dictating) {
        if (!m_restingPanel)
            buildRestingBar();
        m_restingPosition = overlayPosition(m_defaults);
        m_morphT = m_morphTarget = 0;
        stopMorph();
        stopHoverPoll();
        layoutRestingBar();
        showRestingBar();
        return;
    }
    hideBar();
}

// The one place that brings the bar to the front, so the notch and the card can hold it back
// whoever asked for it.
void DictationOverlay::showRestingBar()
{
    if (!m_restingPanel)
        return;
    // The notch is tested first: the card is not asked, and notes nothing, when the bar could not
    // show anyway.
    if (notchIsHome() || m_barPlaceCard->standsInBarsPlace()) {
        orderOutResting();
        return;
    }
    m_restingPanel->orderFrontRegardless();
}

// Keeps the remembered frame, the window and the view in step. The panel and the view must both
// exist; the hover poll and the card's frames read what is stored here.
void DictationOverlay::setRestingFrame(const QRectF& frame)
{
    m_restingFrame = frame;
    m_restingPanel->setScreenFrame(frame, ScreenSpace::current());
    m_restingView->setGeometry(0, 0, m_restingPanel->width(), m_restingPanel->height());
}

// Draws the bar for the present m_morphT, both on ticks and at rest. During a free drag it does
// nothing, since moveFreeDrag() owns the frame then and a settings change would pull the panel
// back to its edge.
void DictationOverlay::layoutRestingBar()
{
    if (m_freeDragging || !m_restingPanel || !m_restingView)
        return;
    const std::optional<OverlayDesktop::Screen> screen = overlayTargetScreen();
    if (!screen)
        return;
    const double e = smoothstep(m_morphT);
    // A dictation morph grows toward the pill's base size of 70 × 28, a hover toward the button
    // target.
    const QSizeF target = m_dictationMorph ? QSizeF(70, 28) : RestingMorphView::buttonTarget(m_defaults);
    setRestingFrame(OverlayGeometry::restingPanelFrame(
        m_restingPosition, screen->box, e, target, OverlayGeometry::BarMetrics::current(m_defaults)));
    m_restingView->setEdge(m_restingPosition);
    m_restingView->setProgress(e);
    m_restingView->setActiveTarget(target);
    m_restingView->setDictationProgress(m_dictationMorph ? e : 0);
    // Without a compositor the window has no alpha: the shape itself is the window.
    const QRectF shape = m_restingView->describe().shape;
    // The mask is one point larger on each side, so its radius grows by one too: a 70 × 28 shape
    // gets a 72 × 30 mask with radius 15.
    m_restingPanel->setRoundedMask(shape.adjusted(-1, -1, 1, 1), std::min(shape.width(), shape.height()) / 2 + 1);
}

// Scale and rotation go in through the view's constructor, so a change of either needs a new pill.
// m_builtScale and m_builtPosition record what it was built for, and showDictating() and
// showFailure() compare them with the settings.
void DictationOverlay::buildPillPanel()
{
    orderOutPill();
    delete m_pillPanel;
    const double scale = overlayScale(m_defaults);
    const QString position = overlayPosition(m_defaults);
    const int rotation = position == QLatin1String("left") ? 90 : position == QLatin1String("right") ? -90 : 0;
    m_pillPanel = new NonActivatingPanel(NonActivatingPanel::Mouse::Received);
    m_pillView = new PillOverlayView(m_defaults, QSizeF(70 * scale, 28 * scale), rotation, m_clock, m_scheduler);
    m_pillView->setParent(m_pillPanel);
    m_pillView->move(0, 0);
    m_pillPanel->resize(m_pillView->size());
    const QSizeF size = OverlayGeometry::pillPanelSize(position, scale);
    m_pillPanel->setRoundedMask(
        QRectF(QPointF(0, 0), size).adjusted(0.5, 0.5, -0.5, -0.5), std::min(size.width(), size.height()) / 2);
    // A new view knows neither the level source nor the phase, so both are handed over from what
    // the overlay keeps.
    m_pillView->setLevelProvider(m_levelProvider);
    applyThinking(*m_pillView);
    m_builtScale = scale;
    m_builtPosition = position;
}

// Uses the scale and edge the pill was built with, not the present settings, so the frame fits the
// view. Both are set whenever the panel is built, which is why the panel check covers them. With
// no screen the last frame stays.
void DictationOverlay::placePillPanel()
{
    if (!m_pillPanel)
        return;
    const std::optional<OverlayDesktop::Screen> screen = overlayTargetScreen();
    if (!screen)
        return;
    m_pillFrame = OverlayGeometry::pillPanelFrame(*m_builtPosition, screen->box, *m_builtScale);
    m_pillPanel->setScreenFrame(*m_pillFrame, ScreenSpace::current());
}

// A running ticker is left alone: each tick reads m_morphTarget anew, so a changed target turns
// the morph round from where it is, without a jump.
void DictationOverlay::startMorphTimer()
{
    if (m_morphTicker.isRunning())
        return;
    QPointer<DictationOverlay> weak(this);
    m_morphTicker.start([weak](double dt) {
        if (weak)
            weak->morphTick(dt);
    });
}

void DictationOverlay::stopMorph()
{
    m_morphTicker.stop();
}

void DictationOverlay::morphTick(double dt)
{
    const double step = dt / morphSeconds;
    if (m_morphT < m_morphTarget)
        m_morphT = std::min(m_morphTarget, m_morphT + step);
    else
        m_morphT = std::max(m_morphTarget, m_morphT - step);
    layoutRestingBar();
    // Exact equality works because min and max return the target itself once it is reached: from
    // 0.95 toward 1, a step of 0.1 gives 1, not 1.05.
    if (m_morphT == m_morphTarget) {
        stopMorph();
        morphDone();
    }
}

// Acts only on dictation morphs; a hover's end needs nothing more. Each branch also checks
// m_dictating, so the panels are swapped only when the morph's end agrees with the dictation's
// state.
void DictationOverlay::morphDone()
{
    if (!m_dictationMorph)
        return;
    if (m_morphT >= 1 && m_dictating) {
        placePillPanel();
        // The pill comes to the front before the bar is hidden, so there is no moment with neither
        // on screen.
        if (m_pillPanel)
            m_pillPanel->orderFrontRegardless();
        orderOutResting();
        m_dictationMorph = false;
    } else if (m_morphT <= 0 && !m_dictating) {
        m_dictationMorph = false;
        // Reads the settings again, so a bar switched off during the shrinking is hidden instead
        // of left at rest.
        applyLayout();
    }
}

// Starts the growth under the pointer. A dictation and its morph refuse it, since they use the
// same m_morphT and target.
void DictationOverlay::hoverEntered()
{
    if (!overlayEnabled(m_defaults) || m_dictating || m_dictationMorph)
        return;
    if (!m_firstExpandFired) {
        m_firstExpandFired = true;
        Q_EMIT firstExpanded();
    }
    if (m_morphTarget != 1) {
        m_morphTarget = 1;
        startMorphTimer();
    }
    // A poll already waiting is kept, so repeated enters cannot keep putting the check off.
    if (m_hoverPoll == 0)
        startHoverPoll();
}

// Repeats by scheduling itself again, with at most one call pending. m_hoverPoll is that call's
// handle, and 0 means none.
void DictationOverlay::startHoverPoll()
{
    stopHoverPoll();
    QPointer<DictationOverlay> weak(this);
    m_hoverPoll = m_scheduler.schedule(hoverPollInterval, [weak] {
        if (!weak)
            return;
        // The handle that fired is cleared first, so startHoverPoll() does not cancel it. The next
        // call is scheduled before the tick, so a stopHoverPoll() inside the tick ends the chain.
        weak->m_hoverPoll = 0;
        weak->startHoverPoll();
        weak->hoverPollTick();
    });
}

void DictationOverlay::stopHoverPoll()
{
    if (m_hoverPoll != 0)
        m_scheduler.cancel(m_hoverPoll);
    m_hoverPoll = 0;
}

// Ends the hover growth by comparing the pointer with the bar's last frame; no frame counts as
// outside. A drag keeps the bar open even with the pointer outside, while a dictation stops the
// poll in either case.
void DictationOverlay::hoverPollTick()
{
    const bool dragging = m_restingView && m_restingView->isDragging();
    const bool outside = !m_restingFrame || !rectContainsPoint(*m_restingFrame, m_desktop->pointer());
    if (m_dictating || (!dragging && outside)) {
        stopHoverPoll();
        collapseHover();
    }
}

void DictationOverlay::collapseHover()
{
    // A dictation morph has its own target: setting it to 0 here would send the bar back and the
    // pill would not come up.
    if (m_dictationMorph)
        return;
    m_morphTarget = 0;
    startMorphTimer();
}

void DictationOverlay::hideBar()
{
    // A flag left set would make layoutRestingBar() return at once when the bar comes back.
    m_freeDragging = false;
    clearDrag();
    orderOutResting();
}

// The notch shows the dictation: the bar home keeps both panels out and its morph at rest.
void DictationOverlay::hideForNotch()
{
    m_dictationMorph = false;
    m_morphT = m_morphTarget = 0;
    stopMorph();
    stopHoverPoll();
    orderOutResting();
    orderOutPill();
}

void DictationOverlay::orderOutResting()
{
    if (m_restingPanel)
        m_restingPanel->hide();
}

void DictationOverlay::orderOutPill()
{
    if (m_pillPanel)
        m_pillPanel->hide();
}

void DictationOverlay::showDictating()
{
    // Must come first: a failure's timer still running would call overlayRefresh() and end the new
    // dictation.
    clearFailure();
    m_freeDragging = false;
    clearDrag();
    if (notchIsHome()) {
        // Set in the notch home too, so settings changes leave the panels alone until
        // overlayRefresh().
        m_dictating = true;
        hideForNotch();
        return;
    }
    if (!m_pillPanel || m_builtScale != overlayScale(m_defaults) || m_builtPosition != overlayPosition(m_defaults))
        buildPillPanel();
    m_currentFunction = Function::dictation;
    placePillPanel();
    m_pillView->start();
    m_dictating = true;
    stopHoverPoll();
    // With the bar on screen the pill waits: the bar grows from its present m_morphT, and
    // morphDone() brings the pill. With the bar hidden, as behind a card, there is nothing to grow
    // and the pill shows at once.
    if (overlayEnabled(m_defaults) && restingVisible()) {
        m_dictationMorph = true;
        m_morphTarget = 1;
        startMorphTimer();
        return;
    }
    m_dictationMorph = false;
    m_morphT = m_morphTarget = 0;
    stopMorph();
    orderOutResting();
    m_pillPanel->orderFrontRegardless();
}

// Ends a dictation, or a failure's display when called by endFailure(), and leads back to the bar.
// Phase and m_dictating are cleared before the early returns, so they are reset in every home.
void DictationOverlay::overlayRefresh()
{
    if (m_pillView) {
        m_pillView->stop();
        // Gives back the level source that setBusy(true) takes from the view.
        m_pillView->setLevelProvider(m_levelProvider);
    }
    setThinking(std::nullopt, m_clock.now());
    m_currentFunction = Function::dictation;
    m_dictating = false;
    if (notchIsHome()) {
        hideForNotch();
        return;
    }
    // The failure's pill stays until its time is up; the morph back into the bar follows it.
    if (m_failureShown)
        return;
    if (!m_restingPanel)
        buildRestingBar();
    if (!overlayEnabled(m_defaults) || !dictationEnabled(m_defaults) || !m_restingPanel) {
        // applyLayout() handles only the bar, so the pill has to be hidden here.
        orderOutPill();
        applyLayout();
        return;
    }
    m_restingPosition = overlayPosition(m_defaults);
    m_dictationMorph = true;
    // The morph runs backwards from full growth. The bar is laid out at 1 before it is shown and
    // before the pill goes, so it appears in its grown shape and then shrinks; at 0 morphDone()
    // settles it.
    m_morphT = 1;
    m_morphTarget = 0;
    stopHoverPoll();
    layoutRestingBar();
    showRestingBar();
    orderOutPill();
    startMorphTimer();
}

// Refused during a dictation, whose pill is in use, and where the bar is not wanted. A morph back
// into the bar that overlayRefresh() has already started is cut short, and the pill returns
// without animation.
void DictationOverlay::showFailure()
{
    if (m_dictating || !barWanted())
        return;
    if (!m_pillPanel || m_builtScale != overlayScale(m_defaults) || m_builtPosition != overlayPosition(m_defaults))
        buildPillPanel();
    m_freeDragging = false;
    clearDrag();
    m_dictationMorph = false;
    m_morphT = m_morphTarget = 0;
    stopMorph();
    stopHoverPoll();
    m_pillView->stop();
    m_pillView->setFailed(true);
    placePillPanel();
    orderOutResting();
    m_pillPanel->orderFrontRegardless();
    // While this is set, defaultsChanged() and overlayRefresh() do not bring the bar back.
    m_failureShown = true;
    // A second failure while the first still shows starts the 3.5 s again.
    if (m_failureEnd)
        m_scheduler.cancel(m_failureEnd);
    m_failureEnd = m_scheduler.schedule(failureShownFor, [weak = QPointer<DictationOverlay>(this)] {
        if (weak)
            weak->endFailure();
    });
    const QRect at = m_pillPanel->geometry();
    qv::log(QStringLiteral("overlay: dettatura non riuscita, croce sulla pillola (finestra %1, %2,%3 %4×%5)")
                .arg(m_pillPanel->winId())
                .arg(at.x())
                .arg(at.y())
                .arg(at.width())
                .arg(at.height()));
}

void DictationOverlay::endFailure()
{
    m_failureEnd = 0;
    if (!m_failureShown)
        return;
    // Has to precede overlayRefresh(), which returns before restoring the bar while m_failureShown
    // is set.
    clearFailure();
    overlayRefresh();
}

// Also called when no failure shows, by showDictating() and the destructor, so the timer and the
// view are each checked first.
void DictationOverlay::clearFailure()
{
    if (m_failureEnd)
        m_scheduler.cancel(m_failureEnd);
    m_failureEnd = 0;
    m_failureShown = false;
    if (m_pillView)
        m_pillView->setFailed(false);
}

void DictationOverlay::setThinking(std::optional<CaretIndicatorPhase> phase, const QDateTime& start)
{
    m_thinking.phase = phase;
    m_thinking.start = start;
    // The word count belongs to the writing phase; an empty phase differs from writing too, so
    // ending the phase also drops the count.
    if (phase != CaretIndicatorPhase::writing)
        m_thinking.words.reset();
    if (m_pillView)
        applyThinking(*m_pillView);
    if (m_restingView)
        applyThinking(*m_restingView);
}

void DictationOverlay::setThinkingWords(std::optional<int> words)
{
    m_thinking.words = words;
    if (m_pillView)
        m_pillView->setThinkingWords(words);
    if (m_restingView)
        m_restingView->setThinkingWords(words);
}

// The phase is kept here, not only in the views: the first dictation's phase arrives before its pill
// is built, and a pill rebuilt for a new scale or edge takes it over.
template <class View> void DictationOverlay::applyThinking(View& view) const
{
    view.setThinking(m_thinking.phase, m_thinking.start);
    view.setThinkingWords(m_thinking.words);
}

// The provider is kept here as well, because a pill built later takes it from buildPillPanel().
void DictationOverlay::setLevelProvider(std::function<float()> provider)
{
    m_levelProvider = std::move(provider);
    if (m_pillView)
        m_pillView->setLevelProvider(m_levelProvider);
}

// A busy pill gets no level source; going back to not busy returns the kept one. Without a pill
// the call is not remembered.
void DictationOverlay::setBusy(bool busy)
{
    if (!m_pillView)
        return;
    m_pillView->setBusy(busy);
    m_pillView->setLevelProvider(busy ? nullptr : m_levelProvider);
}

// Changes made during a dictation are passed over, as overlayRefresh() reads the settings afresh
// when it ends.
void DictationOverlay::defaultsChanged()
{
    // The failure's pill gives way to the bar when its time is up (overlayRefresh applies the settings then).
    if (m_dictating || m_failureShown)
        return;
    if (barWanted()) {
        m_restingPosition = overlayPosition(m_defaults);
        layoutRestingBar();
        // This runs for a change of any setting, so a bar already on screen is not raised again
        // and the card is not asked each time.
        if (m_restingPanel && !m_restingPanel->isVisible())
            showRestingBar();
        return;
    }
    hideBar();
}

// Switching on may need the bar built and its morph reset, which applyLayout() does. Switching off
// goes through defaultsChanged(), which leaves a dictation or failure on screen alone.
void DictationOverlay::dictationSwitchChanged()
{
    if (dictationEnabled(m_defaults))
        applyLayout();
    else
        defaultsChanged();
}

QString DictationOverlay::nearestEdge(QPointF point) const
{
    return OverlayGeometry::nearestEdge(m_desktop->boxes(), point);
}

// Turns the bar into a round badge centred on the pointer and shows the drop targets. The hover
// poll and the morph stop here, as either could otherwise start to shrink the bar during the drag.
void DictationOverlay::beginFreeDrag()
{
    if (!m_restingPanel || !m_restingView)
        return;
    m_freeDragging = true;
    stopHoverPoll();
    stopMorph();
    m_morphT = m_morphTarget = 1;
    // While dragged, the view is drawn fully open as at the bottom edge, whichever edge it left.
    m_restingView->setEdge(QStringLiteral("bottom"));
    m_restingView->setProgress(1);
    m_restingView->setActiveTarget(RestingMorphView::buttonTarget(m_defaults));
    m_restingView->setDragBadge(true);
    // At scale 1 the panel is 64 points square; the mask takes 3 off each side, leaving 58 with
    // radius 29, a circle.
    const double side = 56 * overlayScale(m_defaults) + 8;
    const QPointF pointer = m_desktop->pointer();
    setRestingFrame(QRectF(pointer.x() - side / 2, pointer.y() - side / 2, side, side));
    m_restingPanel->setRoundedMask(QRectF(0, 0, side, side).adjusted(3, 3, -3, -3), side / 2 - 3);
    if (!m_dragTargets)
        m_dragTargets = std::make_unique<DragTargetsOverlay>(m_desktop, m_clock, m_scheduler);
    m_dragTargets->show(nearestEdge(pointer));
    qv::log(QStringLiteral("overlay-drag: begin freeDrag from edge=%1").arg(m_restingPosition));
}

// A move that arrives after showDictating() or hideBar() has ended the drag is ignored, because
// the flag is already down.
void DictationOverlay::moveFreeDrag(QPointF point)
{
    if (!m_freeDragging || !m_restingPanel || !m_restingFrame)
        return;
    QRectF frame = *m_restingFrame;
    frame.moveCenter(point);
    setRestingFrame(frame);
    if (m_dragTargets)
        m_dragTargets->update(nearestEdge(point), point);
}

void DictationOverlay::snapToEdge(const QString& edge)
{
    // The flag goes down first, or the layout at the end would return without moving the bar.
    m_freeDragging = false;
    clearDrag();
    qv::log(QStringLiteral("overlay-drag: commit edge=%1 \u2192 overlayPosition").arg(edge));
    m_restingPosition = edge;
    m_morphT = m_morphTarget = 0;
    stopMorph();
    stopHoverPoll();
    // The badge's centre decides the screen, so it is read before the layout replaces the frame.
    const QPointF centre = m_restingFrame && m_restingPanel ? m_restingFrame->center() : QPointF(0, 0);
    const QList<OverlayDesktop::Screen> screens = m_desktop->screens();
    QList<QVScreenBox> boxes;
    for (const OverlayDesktop::Screen& screen : screens)
        boxes.append(screen.box);
    // The index fits both lists because the boxes were copied in the screens' order. A centre on
    // no screen leaves the stored screen as it was.
    if (const std::optional<qsizetype> index = OverlayGeometry::screenIndexAt(boxes, centre))
        writeSetting(m_defaults, SettingsKeys::overlayScreen, screens[*index].number);
    writeSetting(m_defaults, SettingsKeys::overlayPosition, edge);
    // Comes after the writes, since overlayTargetScreen() reads the stored screen back.
    layoutRestingBar();
}

// Does nothing when no drag is on. The targets are destroyed, not just hidden, and beginFreeDrag()
// makes new ones.
void DictationOverlay::clearDrag()
{
    if (m_restingView && m_restingView->dragBadge())
        m_restingView->setDragBadge(false);
    if (m_dragTargets) {
        m_dragTargets->hide();
        m_dragTargets.reset();
    }
}

// Brings a hovered bar to rest at once, without animation. It keeps out while a dictation, its
// morph or a drag owns the bar's state, and skips the layout when the bar is already at rest.
void DictationOverlay::settleBar()
{
    if (m_dictating || m_dictationMorph || m_freeDragging || !m_restingPanel)
        return;
    if (m_morphT == 0 && m_morphTarget == 0 && !m_morphTicker.isRunning() && m_hoverPoll == 0)
        return;
    m_morphT = m_morphTarget = 0;
    stopMorph();
    stopHoverPoll();
    layoutRestingBar();
}

// Hides the panel but keeps its frame, so barFrameForCard() can still say where the bar was.
void DictationOverlay::hideBarForCard()
{
    orderOutResting();
}

// A running dictation has its own display, and overlayRefresh() brings the bar back after it. In
// the notch home applyLayout() ends by hiding the bar.
void DictationOverlay::restoreBarAfterCard()
{
    if (overlayEnabled(m_defaults) && dictationEnabled(m_defaults) && !m_dictating)
        applyLayout();
}

// While m_morphT is above 0 the stored frame is the grown panel's, so the bar's own rectangle is
// worked out from it; at rest the frame serves as it is. A bar not yet laid out gives a stub made
// from the fallback.
QRectF DictationOverlay::barFrameForCard(const QRectF& fallback) const
{
    if (m_restingPanel && m_restingFrame && m_restingFrame->width() > 0) {
        if (m_morphT > 0)
            return OverlayGeometry::restingBarRect(
                m_restingPosition, *m_restingFrame, OverlayGeometry::BarMetrics::current(m_defaults));
        return *m_restingFrame;
    }
    return OverlayGeometry::cardStub(fallback);
}

// With no screen, an area of 1440 × 900 at the origin is used, so there is still a frame to
// return. A hidden bar counts as long as it was placed once; otherwise the card is placed from the
// visible area alone.
QRectF DictationOverlay::cardDestFrame(QSizeF size) const
{
    const std::optional<OverlayDesktop::Screen> screen = overlayTargetScreen();
    const QRectF visible = screen ? screen->box.visibleFrame : QRectF(0, 0, 1440, 900);
    std::optional<QRectF> bar;
    if (m_restingPanel && m_restingFrame && m_restingFrame->width() > 0)
        bar = m_restingFrame;
    return OverlayGeometry::barHomeCardFrame(bar, visible, size);
}
