/*
 * Shows wings that grow out of the notch for a dictation, a text, a check or a cross, and fold
 * back into it. A request asks display() for the screen and rectangles, makes the panel if needed,
 * raises m_gen, adopts the new panel frame, then animates the view's wings inside it. Screen and
 * panel rectangles count y upward, and the wings' frame is local to the panel. runFrame() moves
 * the wings and runProgress() the marks; starting a wings run stops a mark that is still being
 * drawn.
 */
#include "overlay/notch/NotchOverlay.h"

#include "overlay/AnimationCurves.h"
#include "overlay/ListeningLevel.h"
#include "overlay/NonActivatingPanel.h"
#include "overlay/OverlayHelpers.h"
#include "overlay/ScreenHelpers.h"
#include "overlay/ScreenSpace.h"
#include "overlay/SettingsHomeChoice.h"
#include "overlay/notch/DesktopNotchScreens.h"
#include "overlay/notch/NotchScreens.h"
#include "overlay/notch/NotchWingsLook.h"
#include "overlay/notch/PlayerNotchSounds.h"
#include "overlay/notch/SettingsNotchMotion.h"
#include "platform/Clock.h"
#include "platform/Log.h"

#include <QGuiApplication>
#include <QMetaMethod>
#include <QPainterPath>
#include <QRegion>
#include <QTransform>
#include <QScreen>

#include <cmath>
#include <cstdio>
#include <numbers>

namespace {
bool g_printFrameStatistics = false;

// Gives the pop a linear progress, because popScale() already shapes that step.
double identityCurve(double x)
{
    return x;
}

// Half a sine wave: scale 1 at p = 0, 1.08 at p = 0.5 and back to 1 at p = 1, so the mark ends at
// its normal size.
double popScale(double p)
{
    return 1 + 0.08 * std::sin(std::numbers::pi * p);
}

QString rectText(const QRectF& r)
{
    return QString::asprintf("%.2f,%.2f %.2fx%.2f", r.x(), r.y(), r.width(), r.height());
}

// The wings hang from the top of the screen: a run whose top edge does not move keeps it fixed.
std::optional<double> fixedTopFor(const QRectF& from, const QRectF& target)
{
    // With y counted upward, y + height is the top edge. Edges less than 0.5 apart count as the
    // same, and the target's value is the one kept: tops of 899.8 and 900 give 900.
    const double targetTop = target.y() + target.height();
    return std::abs(from.y() + from.height() - targetTop) < 0.5 ? std::optional<double>(targetTop) : std::nullopt;
}

// Clock uptime in seconds, used to stamp the diagnostic lines. It is unrelated to the time of day.
double mediaTime()
{
    return double(Clock::system().uptime().count()) / 1000.0;
}
} // namespace

NotchOverlay::Roles NotchOverlay::Roles::production(
    const UserDefaults& defaults, std::shared_ptr<const NotchedScreen> notchedScreen)
{
    // Without a notch reading the home stays null here. The constructor then puts the Null home in
    // its place until setHome() gives a real one.
    std::shared_ptr<HomeChoice> home
        = notchedScreen ? std::make_shared<SettingsHomeChoice>(defaults, std::move(notchedScreen)) : nullptr;
    return { std::make_shared<DesktopNotchScreens>(), std::move(home), std::make_shared<SettingsNotchMotion>(defaults),
        std::make_shared<PlayerNotchSounds>() };
}

namespace {
// The overlay's level provider as the view reads it; no provider is a silent flat wave, as the home sets
// none between dictations.
class ProvidedLevel final : public ListeningLevel {
public:
    explicit ProvidedLevel(const std::function<float()>& provider)
        : m_provider(provider)
    {
    }
    [[nodiscard]] float level() const override { return m_provider ? m_provider() : 0.0f; }

private:
    // A reference to the overlay's own member, not a copy, so a provider set later is heard at the
    // next reading. The overlay must outlive any reading made through this object.
    const std::function<float()>& m_provider;
};
} // namespace

// m_viewLevel takes a reference to m_levelProvider, so that member has to stay declared before it
// in the class.
NotchOverlay::NotchOverlay(const UserDefaults& defaults, Roles roles, Clock& clock, Scheduler& scheduler)
    : m_defaults(defaults)
    , m_roles(std::move(roles))
    , m_clock(clock)
    , m_scheduler(scheduler)
    , m_frameTicker(clock, scheduler)
    , m_markTicker(clock, scheduler)
    , m_alertTicker(clock, scheduler)
    , m_frameSpring(clock, scheduler)
    , m_boostSpring(clock, scheduler)
    , m_viewLevel(std::make_shared<ProvidedLevel>(m_levelProvider))
{
    // Filling the empty roles here lets the other methods call through m_roles without testing for
    // null. The absent names are gathered first, so one log line reports them together.
    QStringList absent;
    fillEmptyRole<NullNotchScreenSource>(m_roles.screens, "screens", absent);
    fillEmptyRole<NullHomeChoice>(m_roles.home, "home", absent);
    fillEmptyRole<NullNotchMotion>(m_roles.motion, "motion", absent);
    fillEmptyRole<NullNotchSounds>(m_roles.sounds, "sounds", absent);
    if (!absent.isEmpty())
        qv::log(QStringLiteral("notch: ali senza ") + absent.join(QStringLiteral(", ")));
}

SlotInventory NotchOverlay::slotInventory() const
{
    // A structured binding of all the roles: a role added must be named here.
    const auto& [screens, home, motion, sounds] = m_roles;
    return SlotInventory("NotchOverlay")
        .role("screens", screens)
        .role("home", home)
        .role("motion", motion)
        .role("sounds", sounds)
        .slot("agentAlertPreempted", isSignalConnected(QMetaMethod::fromSignal(&NotchOverlay::agentAlertPreempted)));
}

// Clearing the flag makes a delayed step that still gets to run do nothing, and cancelling the
// tokens removes the steps still waiting. Both matter because those steps hold a raw this.
NotchOverlay::~NotchOverlay()
{
    *m_alive = false;
    for (const Scheduler::Token token : m_pending)
        m_scheduler.cancel(token);
}

void NotchOverlay::setHome(std::shared_ptr<HomeChoice> home)
{
    // A null home becomes the Null one, keeping the rule that m_roles.home can be dereferenced, as
    // open() does.
    m_roles.home = home ? std::move(home) : std::make_shared<NullHomeChoice>();
}

void NotchOverlay::setPrintFrameStatistics(bool print)
{
    g_printFrameStatistics = print;
}

bool NotchOverlay::isPanelVisible() const
{
    return m_panel && m_panel->isVisible();
}

// Keeps one display on one screen. The screen picked first is reused while the wings are open or
// the panel is visible; otherwise, or when that screen is no longer listed, the choice is made
// again and remembered.
std::optional<NotchScreen> NotchOverlay::targetScreen()
{
    const auto screens = m_roles.screens->screens();
    // Visibility counts as well as m_isOpen, because close() clears m_isOpen before the folding
    // run, while the panel is still on its screen.
    if (m_pinnedScreen && (m_isOpen || isPanelVisible()))
        for (const NotchScreen& s : screens)
            if (s.id == *m_pinnedScreen)
                return s;
    const auto index = NotchGeometry::chooseNotchScreen(screens, NotchScreens::currentClues(m_clock.now()));
    m_pinnedScreen = index ? std::optional<QString>(screens[size_t(*index)].id) : std::nullopt;
    return index ? std::optional<NotchScreen>(screens[size_t(*index)]) : std::nullopt;
}

// None when there is no screen to use or no geometry for it; callers then show nothing. The call
// can also change the pinned screen, through targetScreen().
std::optional<NotchOverlay::Display> NotchOverlay::display()
{
    const auto screen = targetScreen();
    if (!screen)
        return std::nullopt;
    const auto screens = m_roles.screens->screens();
    const auto notched = NotchGeometry::notchedScreen(screens, 0);
    // The notched screen, if there is one, is passed along with the chosen one, which may be a
    // different screen; null means no screen has a notch.
    const auto rects = NotchGeometry::notchGeometry(*screen, notched ? &screens[size_t(*notched)] : nullptr);
    if (!rects)
        return std::nullopt;
    return Display { *screen, *rects };
}

// Panel and view are made at the first request and then kept. The 10x10 size is only a start,
// since adopt() gives the real frame before the panel is brought to the front. The view belongs to
// the panel as its child.
void NotchOverlay::ensurePanel()
{
    if (!m_panel) {
        m_panel = std::make_unique<NonActivatingPanel>(NonActivatingPanel::Mouse::Ignored);
        m_panel->resize(10, 10);
    }
    if (!m_view) {
        m_view = new NotchOverlayView(m_panel.get(), m_defaults, m_viewLevel, m_clock, m_scheduler);
        m_view->setGeometry(0, 0, m_panel->width(), m_panel->height());
    }
}

// The whole panel in its own coordinates, the target of the opening runs. It is empty without an
// active frame, so adopt() must come before it is used.
QRectF NotchOverlay::fullLocal() const
{
    return m_activePanelFrame ? QRectF(0, 0, m_activePanelFrame->width(), m_activePanelFrame->height()) : QRectF();
}

void NotchOverlay::setActivePanelFrame(const QRectF& frame)
{
    m_activePanelFrame = frame;
    // A new frame replaces whatever the hover boost had done to the old one, so the flag must not
    // survive it.
    m_hoverBoosted = false;
    m_panel->setScreenFrame(frame, ScreenSpace::current());
    m_view->setGeometry(0, 0, m_panel->width(), m_panel->height());
}

void NotchOverlay::setViewFrame(const QRectF& frame)
{
    if (!m_view)
        return;
    m_view->wingsFrame = frame;
    // Without a compositor the panel has no alpha: its window takes the wings' shape.
    if (m_panel && QGuiApplication::platformName() != QLatin1String("offscreen")) {
        // The wings' frame counts y upward and a widget mask counts it downward, so y becomes
        // height - y: in a panel 100 high, the top edge at 100 maps to 0.
        const QTransform flip(1, 0, 0, -1, 0, m_panel->height());
        const QPainterPath shape = NotchWingsLook::shape(frame, m_view->notchWidth, m_view->hovering);
        m_panel->setMask(QRegion(flip.map(shape).toFillPolygon().toPolygon()));
    }
    m_view->update();
}

// Gives the panel and view the geometry of this display. It must run before m_collapsedLocal or
// fullLocal() is used, since both depend on the new panel frame.
void NotchOverlay::adopt(const Display& d, const QRectF& panelFrame)
{
    setActivePanelFrame(panelFrame);
    m_view->notchWidth = d.rects.notch.width();
    m_view->notchHeight = d.rects.notch.height();
    m_view->extraLeft = NotchGeometry::kFullWingExtra;
    m_view->extraRight = NotchGeometry::kFullWingExtra;
    m_expandedFrame = panelFrame;
    // The notch seen from inside the panel, where the wings start and end. A notch at (700, 868)
    // in a panel at (600, 840) gives (100, 28).
    m_collapsedLocal = d.rects.notch.translated(-panelFrame.topLeft());
}

void NotchOverlay::orderFront()
{
    if (tracesMoves())
        qv::log(QStringLiteral("BORDODIAG t=%1 fascia fronte raw=0.000 %2")
                    .arg(QString::asprintf("%.4f", mediaTime()), diagnosticLine()));
    m_panel->orderFrontRegardless();
}

// Must be called before the panel is hidden, because it logs only while the panel is visible.
void NotchOverlay::goneLine(const QString& reason) const
{
    if (tracesMoves() && isPanelVisible())
        qv::log(QStringLiteral("BORDODIAG t=%1 fascia via %2").arg(QString::asprintf("%.4f", mediaTime()), reason));
}

bool NotchOverlay::tracesMoves() const
{
    return OverlayHelpers::bordoDiagEnabled(m_defaults);
}

QString NotchOverlay::diagnosticLine() const
{
    if (!m_panel)
        return QStringLiteral("nessuno");
    const QRectF panel = m_activePanelFrame.value_or(QRectF());
    const QRectF view = m_view ? m_view->wingsFrame : QRectF();
    // internalWinId() reads the window number without creating a native window, so asking for
    // diagnostics does not change the panel; it is 0 when there is none yet.
    return QStringLiteral("pannello=[%1 vis=%2 num=%3] vista=[%4] avviso=%5")
        .arg(rectText(panel))
        .arg(isPanelVisible() ? 1 : 0)
        .arg(qulonglong(m_panel->internalWinId()))
        .arg(rectText(view), m_agentAlert ? notchAlertName(*m_agentAlert) : QStringLiteral("-"));
}

// Pixels per point for aligning the wings: the panel's own ratio once it has a window, else the
// primary screen's, else 2.
double NotchOverlay::backingScale() const
{
    if (m_panel && m_panel->windowHandle())
        return m_panel->devicePixelRatioF();
    if (const QScreen* main = QGuiApplication::primaryScreen())
        return main->devicePixelRatio();
    return 2;
}

// Runs work once after the delay, rounded to whole milliseconds, so 1.5 becomes 1500. It does not
// look at the generation: work that must give up for a newer request has to check that itself.
void NotchOverlay::later(double seconds, std::function<void()> work)
{
    const std::weak_ptr<bool> alive = m_alive;
    m_pending.push_back(m_scheduler.schedule(
        std::chrono::milliseconds(qint64(std::llround(seconds * 1000))), [alive, work = std::move(work)] {
            if (const auto live = alive.lock(); live && *live)
                work();
        }));
}

// Moves the wings to target in a timed run, after stopping whatever run or mark was in progress.
// The completion is called from the last beat, so a timed run replaced midway does not reach its
// own.
void NotchOverlay::runFrame(Curve curve, const QRectF& target, double duration, Completion completion)
{
    m_markTicker.stop();
    m_frameTicker.stop();
    m_frameSpring.stop();
    if (!m_view) {
        // Nothing to move: the run is over at once, so whoever waits for it goes on.
        if (completion)
            completion();
        return;
    }
    const QRectF from = m_view->wingsFrame;
    const std::optional<double> fixedTop = fixedTopFor(from, target);
    m_dtCorsa.clear();
    // Keeps the division below defined for a duration of zero, which then finishes at the first
    // beat that brings any time.
    const double span = std::max(duration, 0.0001);
    auto elapsed = std::make_shared<double>(0);
    m_frameTicker.start([this, curve, from, target, fixedTop, span, elapsed, completion](double dt) {
        if (!m_view) {
            // The view went away mid-run: the run ends here, so whoever waits for it goes on.
            m_frameTicker.stop();
            if (completion)
                completion();
            return;
        }
        m_dtCorsa.push_back(dt);
        *elapsed += dt;
        // Time is capped at 1, but the curve's value is not: from width 200 to 400, e = 1.05 gives
        // 410, past the target, before the wings settle.
        const double p = std::min(*elapsed / span, 1.0);
        const double e = curve(p);
        const QRectF frame(from.x() + e * (target.x() - from.x()), from.y() + e * (target.y() - from.y()),
            from.width() + e * (target.width() - from.width()), from.height() + e * (target.height() - from.height()));
        setViewFrame(NotchGeometry::pixelAlignedRect(frame, fixedTop, backingScale()));
        if (tracesMoves() && m_panel)
            qv::log(QStringLiteral("BORDODIAG t=%1 fascia corsa raw=%2 topFisso=%3 schermo.maxY=%4 %5")
                        .arg(QString::asprintf("%.4f", mediaTime()), QString::asprintf("%.3f", p),
                            fixedTop ? QString::asprintf("%.1f", *fixedTop) : QStringLiteral("nil"),
                            QString::asprintf(
                                "%.2f", m_panel->screen() ? double(m_panel->screen()->geometry().height()) : -1.0),
                            diagnosticLine()));
        if (p < 1)
            return;
        // The ticker stops before the completion is called, because the completion may start
        // another run on this same ticker, as markChain() and replaceText() can; stopping
        // afterwards would end the new run.
        m_frameTicker.stop();
        // Lands on the target itself, whatever the curve returned for p = 1.
        setViewFrame(NotchGeometry::pixelAlignedRect(target, fixedTop, backingScale()));
        // Beats are in seconds and the statistics in milliseconds. Beats of 0.016, 0.017 and 0.030
        // give a worst of 30 and one above 20, and since 30 is over 25 the line is logged even
        // without the demo's flag.
        double worst = 0;
        int over20 = 0;
        for (const double beat : m_dtCorsa) {
            worst = std::max(worst, beat * 1000);
            over20 += beat * 1000 > 20 ? 1 : 0;
        }
        const QString line = QString::asprintf("notch %.0f→%.0f: %d battiti, peggiore %.1f ms, sopra 20 ms: %d",
            from.width(), target.width(), int(m_dtCorsa.size()), worst, over20);
        if (g_printFrameStatistics)
            std::printf("%s\n", qPrintable(line));
        else if (worst > 25)
            qv::log(QStringLiteral("scatto: ") + line);
        if (completion)
            completion();
    });
}

// The spring counterpart of runFrame(): same alignment and fixed top, but the spring sets the pace
// instead of a duration and curve. With no view the completion is called at once, so a caller
// waiting on it goes on.
void NotchOverlay::springFrame(const QRectF& target, QVSpring spring, Completion completion)
{
    m_markTicker.stop();
    m_frameTicker.stop();
    if (!m_view) {
        if (completion)
            completion();
        return;
    }
    const std::optional<double> fixedTop = fixedTopFor(m_view->wingsFrame, target);
    m_frameSpring.animate(
        m_view->wingsFrame, target, spring,
        [this, fixedTop](
            const QRectF& frame) { setViewFrame(NotchGeometry::pixelAlignedRect(frame, fixedTop, backingScale())); },
        std::move(completion));
}

// Feeds curve(p) to setter until p reaches 1, then calls the completion. It has its own ticker, so
// a mark can advance without moving the wings.
void NotchOverlay::runProgress(double duration, Curve curve, std::function<void(double)> setter, Completion completion)
{
    m_markTicker.stop();
    const auto start = m_clock.uptime();
    const double span = std::max(duration, 0.0001);
    m_markTicker.start([this, start, span, curve, setter = std::move(setter), completion](double) {
        // Progress comes from the clock rather than from adding up beats, so late or lost beats
        // make the mark jump ahead instead of lasting longer.
        const double seconds = std::chrono::duration<double>(m_clock.uptime() - start).count();
        const double p = std::min(seconds / span, 1.0);
        setter(curve(p));
        if (m_view)
            m_view->update();
        if (p < 1)
            return;
        // Stopped first, since the completion may start the next mark step on this ticker.
        m_markTicker.stop();
        if (completion)
            completion();
    });
}

// The order matters: adopt() computes the collapsed rectangle, the view takes it, and only then is
// the panel brought forward. Shown earlier, it could appear with the wings' previous frame.
void NotchOverlay::openFully(const Display& d)
{
    m_isOpen = true;
    m_view->phase = m_phase;
    adopt(d, d.rects.panel);
    setViewFrame(m_collapsedLocal);
    m_view->startRedraw();
    orderFront();
    qv::log(QString::asprintf("NOTCH apre: notch=%.0fx%.0f espansa=(%.0f,%.0f %.0fx%.0f)", d.rects.notch.width(),
        d.rects.notch.height(), d.rects.panel.x(), d.rects.panel.y(), d.rects.panel.width(), d.rects.panel.height()));
    runFrame(&bezierEaseOvershoot, fullLocal(), 0.42, {});
}

void NotchOverlay::open(NotchPhase phase)
{
    // Only a home set to the notch opens the wings for a dictation. The texts and the marks do not
    // ask this.
    if (!m_roles.home->isNotch())
        return;
    const auto d = display();
    if (!d)
        return;
    ensurePanel();
    // From here the steps of an earlier check or cross find a different generation and give up.
    ++m_gen;
    clearAgentAlert(true);
    m_view->errorProgress.reset();
    m_view->errorScale = 1;
    // Saved before the flag is cleared, because the choices below depend on whether the wings were
    // open only for the hover.
    const bool wasHovering = m_isHovering;
    m_isHovering = false;
    m_view->hovering = false;
    if (m_view->greeting && m_isOpen && !wasHovering) {
        // A held text stays; the waveform joins it beside the notch.
        m_phase = phase;
        m_view->phase = phase;
        m_view->waveInCard = true;
        m_view->startRedraw();
        return;
    }
    const bool textWasShowing = m_view->greeting.has_value();
    m_view->greeting.reset();
    m_phase = phase;
    // Wings that were closed, or a text under the hover, open again with the sound. Plain open
    // wings only change phase. Wings open for the hover fall through to a full opening without the
    // sound.
    if (textWasShowing || !m_isOpen) {
        m_roles.sounds->play(SoundCue::cardExpand, QStringLiteral("notch-aperta"));
    } else if (!wasHovering) {
        m_view->phase = phase;
        m_view->update();
        return;
    }
    openFully(*d);
}

void NotchOverlay::close()
{
    // An agent alert keeps the wings open; they are not closed from here while it is set.
    if (m_agentAlert || !m_isOpen || !m_panel || !m_view)
        return;
    // The waveform had joined a held text, so ending the dictation removes only the waveform. The
    // text and the open wings stay.
    if (m_view->waveInCard) {
        m_view->waveInCard = false;
        m_view->update();
        m_view->stopRedraw();
        return;
    }
    // Cleared before the run, so the wings count as closed during the 0.32 s of folding.
    m_isOpen = false;
    m_isHovering = false;
    endHoverBoost();
    runFrame(&easeInOutQuart, m_collapsedLocal, 0.32, [this] {
        // A display that opened meanwhile has set this again; hiding the panel now would take it
        // off the screen.
        if (m_isOpen)
            return;
        m_activePanelFrame.reset();
        m_pinnedScreen.reset();
        goneLine(QStringLiteral("chiusa"));
        m_panel->hide();
        if (!m_view)
            return;
        m_view->stopRedraw();
        m_view->checkProgress.reset();
        m_view->checkScale = 1;
        m_view->errorProgress.reset();
        m_view->errorScale = 1;
        m_view->greeting.reset();
        m_view->hovering = false;
    });
}

// Removes everything at once, with no folding run. The tickers and springs that could still move
// the wings are stopped, and the alert is dropped without emitting agentAlertPreempted here.
void NotchOverlay::hideNow()
{
    m_markTicker.stop();
    m_frameTicker.stop();
    m_frameSpring.stop();
    m_hoverBoosted = false;
    m_isOpen = false;
    m_isHovering = false;
    m_activePanelFrame.reset();
    m_pinnedScreen.reset();
    // Delayed steps of what was showing must not bring it back.
    ++m_gen;
    if (m_view) {
        m_view->hovering = false;
        m_view->greeting.reset();
        m_view->waveInCard = false;
        m_view->agentAlert.reset();
        m_view->checkProgress.reset();
        m_view->checkScale = 1;
        m_view->errorProgress.reset();
        m_view->errorScale = 1;
        m_view->stopRedraw();
    }
    m_agentAlert.reset();
    m_agentAlertClosing = false;
    m_alertTicker.stop();
    goneLine(QStringLiteral("subito"));
    if (m_panel)
        m_panel->hide();
}

// Shows a text below the notch. Without hold it folds 1.5 s after opening and then calls the
// completion. With hold it stays until something else ends it, and the completion is not called.
// With no screen to use, the completion comes at once.
void NotchOverlay::showText(const NotchText& text, bool hold, Completion completion)
{
    const auto d = display();
    if (!d) {
        if (completion)
            completion();
        return;
    }
    ensurePanel();
    ++m_gen;
    m_view->errorProgress.reset();
    m_view->errorScale = 1;
    clearAgentAlert(true);
    // Has to be read before the new text is stored and m_isOpen set, or a first text would look
    // like a replacement.
    const bool inPlace = m_view->greeting && m_isOpen;
    // The current wings in screen space, to start from where they are inside the new panel.
    const QRectF current = m_view->wingsFrame.translated(m_activePanelFrame.value_or(QRectF()).topLeft());
    if (!inPlace)
        m_roles.sounds->play(SoundCue::cardExpand, QStringLiteral("notch-testo"));
    const QRectF notch = d->rects.notch;
    const QSizeF size = text.size();
    // At least the notch plus 96, or the text plus 48, but 40 less than the screen at most. A
    // notch of 200, a text of 300 and a screen of 1440 give max(296, 348) = 348, under the limit
    // of 1400.
    const double width = std::min(std::max(notch.width() + 96, size.width() + 48), d->screen.frame.width() - 40);
    // The notch's height is added because the text sits below it: a text 41.3 high under a notch
    // of 32 gives 42 + 32 + 20 = 94.
    const double height = std::ceil(size.height()) + notch.height() + 20;
    const QRectF panel(notch.center().x() - width / 2, d->screen.maxY() - height, width, height);
    m_isOpen = true;
    m_isHovering = false;
    m_view->hovering = false;
    m_view->greeting = text;
    m_view->phase = NotchPhase::listening;
    adopt(*d, panel);
    // Over a text already open the wings go on from where they are on the screen, converted to the
    // new panel; otherwise they grow out of the notch.
    setViewFrame(inPlace ? current.translated(-panel.topLeft()) : m_collapsedLocal);
    m_view->startRedraw();
    orderFront();
    runFrame(&bezierEaseOvershoot, fullLocal(), 0.6, [this, hold, completion] {
        if (hold)
            return;
        later(1.5, [this, completion] {
            if (m_isOpen)
                foldText(false, completion);
            else if (completion)
                completion();
        });
    });
}

// Folds the text back into the notch. keepPanel leaves the panel on the screen for a text that
// follows, which also keeps targetScreen() on the same screen.
void NotchOverlay::foldText(bool keepPanel, Completion completion)
{
    if (!m_isOpen) {
        if (completion)
            completion();
        return;
    }
    endHoverBoost();
    m_isHovering = false;
    runFrame(&bezierEaseOvershoot, m_collapsedLocal, 0.4, [this, keepPanel, completion] {
        if (m_view) {
            m_view->greeting.reset();
            m_view->waveInCard = false;
            m_view->hovering = false;
        }
        // Must come before the completion: in replaceText() that completion is showText(), which
        // sets m_isOpen again for the next text.
        m_isOpen = false;
        m_activePanelFrame.reset();
        if (!keepPanel) {
            if (m_view)
                m_view->stopRedraw();
            goneLine(QStringLiteral("saluto"));
            m_panel->hide();
        }
        if (completion)
            completion();
    });
}

// An open text folds first and the new one grows from the notch when that run ends. The caller's
// completion is handed to the second step, so it waits for the new text.
void NotchOverlay::replaceText(const NotchText& text, Completion completion)
{
    if (m_isOpen && m_view && m_view->greeting) {
        foldText(true, [this, text, completion] { showText(text, false, completion); });
        return;
    }
    showText(text, false, completion);
}

void NotchOverlay::clearText()
{
    if (!m_isOpen)
        return;
    if (m_view)
        m_view->update();
    // A text folds through foldText(), which clears it at the end of the run. Anything else goes
    // through close(), which leaves an agent alert in place.
    if (m_view && m_view->greeting)
        foldText(false, {});
    else
        close();
}

// A text or a check keeps the wings open. checkProgress counts as soon as it holds a value, even
// 0, so a check is protected from its first moment.
void NotchOverlay::closeIfIdle()
{
    if (m_isOpen && (!m_view || (!m_view->greeting && !m_view->checkProgress)))
        close();
}

void NotchOverlay::showCheck()
{
    const auto d = display();
    if (!d)
        return;
    ensurePanel();
    // The chain keeps this number and compares it with m_gen at each stage.
    const int gen = ++m_gen;
    m_isOpen = true;
    m_isHovering = false;
    m_view->hovering = false;
    m_view->greeting.reset();
    m_view->phase = NotchPhase::listening;
    m_view->errorProgress.reset();
    m_view->errorScale = 1;
    m_view->checkProgress = 0.0;
    m_view->checkScale = 1;
    adopt(*d, d->rects.panel);
    // The check starts from the notch even when the wings were already open, unlike showError().
    setViewFrame(m_collapsedLocal);
    m_view->startRedraw();
    orderFront();
    // Every step belongs to this request: a newer display (another check, a dictation) ends the chain.
    markChain(
        0.5, [this](double v) { m_view->checkProgress = v; }, [this](double s) { m_view->checkScale = s; }, 0.25,
        [this, gen] { return gen == m_gen && m_isOpen; });
}

// Runs the stages in order, each started by the end of the one before, and asks current() again at
// every start because time has passed. The check takes 0.42 + 0.5 + 0.34 + 0.25 = 1.51 s until
// close(), the cross 0.42 + 0.4 + 0.34 + 0.7 = 1.86 s.
void NotchOverlay::markChain(double strokeSeconds, std::function<void(double)> stroke, std::function<void(double)> pop,
    double holdSeconds, std::function<bool()> current)
{
    // The mark grows with the wings, is stroked, pops, then the wings close after a moment.
    const auto onView = [this](std::function<void(double)> set) {
        // The setters write straight into the view, so they are skipped if it has gone while a
        // stage was running.
        return [this, set = std::move(set)](double value) {
            if (m_view)
                set(value);
        };
    };
    runFrame(&bezierEaseOvershoot, fullLocal(), 0.42, [=, this] {
        if (!current())
            return;
        runProgress(strokeSeconds, &bezierEaseOut, onView(stroke), [=, this] {
            if (!current())
                return;
            runProgress(0.34, &identityCurve, onView([pop](double p) { pop(popScale(p)); }), [=, this] {
                if (!current())
                    return;
                later(holdSeconds, [this, current] {
                    if (current())
                        close();
                });
            });
        });
    });
}

void NotchOverlay::showError()
{
    const auto d = display();
    if (!d)
        return;
    ensurePanel();
    const int gen = ++m_gen;
    clearAgentAlert(true);
    // Read after the alert is cleared and before m_isOpen is set. Wings already open keep their
    // frame and run on from it; closed ones start at the notch.
    const bool wasOpen = m_isOpen;
    m_isOpen = true;
    m_isHovering = false;
    m_view->hovering = false;
    m_view->greeting.reset();
    m_view->checkProgress.reset();
    m_view->phase = NotchPhase::listening;
    m_view->errorProgress = 0.0;
    m_view->errorScale = 1;
    adopt(*d, d->rects.panel);
    if (!wasOpen)
        setViewFrame(m_collapsedLocal);
    m_view->startRedraw();
    orderFront();
    markChain(
        0.4, [this](double v) { m_view->errorProgress = v; }, [this](double s) { m_view->errorScale = s; }, 0.7,
        [this, gen] { return gen == m_gen; });
}

// Takes effect at the view's next reading, without remaking the view. An empty provider reads as
// level 0.
void NotchOverlay::setLevelProvider(std::function<float()> provider)
{
    m_levelProvider = std::move(provider);
}

// None without a screen, a view or a logo, or when the left wing is too narrow. It goes through
// display(), so it can pin a screen like the requests do.
std::optional<QRectF> NotchOverlay::wingLogoRect()
{
    const auto d = display();
    if (!d || !m_view || !m_view->logoAspect())
        return std::nullopt;
    const QRectF p = d->rects.panel, n = d->rects.notch;
    // 48/96 is half of what the panel has beyond the notch: a panel of 296 and a notch of 200
    // leave 48 for the left wing.
    const double leftW = std::max((p.width() - n.width()) * 48 / 96, 0.0);
    const double bh = std::min(p.height(), n.height());
    const double lh = std::min(bh, 20.0);
    const double lw = std::max(*m_view->logoAspect(), 0.05) * lh;
    // Asks for at least 6 free on either side of the logo. With an aspect of 1.5 and a height of
    // 20 the logo is 30 wide and needs 42, so a wing of 48 is enough.
    if (leftW < lw + 12)
        return std::nullopt;
    // Centred in the left wing and in the notch's band at the top of the panel. With panel and
    // notch 32 high, the same logo gets x = (48 - 30) / 2 = 9 and y = 32 - 16 - 10 = 6.
    return QRectF((leftW - lw) / 2, p.height() - bh / 2 - lh / 2, lw, lh);
}
