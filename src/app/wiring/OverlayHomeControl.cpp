/*
 * Drives what the dictation home shows: the bar, the notch wings, the caret indicator, the hint
 * card and the agent card. presentState stores the dictation state, then updates the caret
 * indicator, and after it the agent card, wings and bar. The hover logic runs beside it on two
 * self-renewing timers, a slow pointer watch that can start a fast poll, and reads the stored
 * state to stay out of a dictation's way. Hints share one lazily built card and give way to the
 * agent card. Delayed callbacks test a weak copy of m_alive before touching the object.
 */
#include "app/wiring/OverlayHomeControl.h"

#include "core/SettingsKeys.h"

#include "agent/hud/HUDCardPresenter.h"
#include "agent/hud/QVHintKind.h"
#include "agent/hud/SignedOutCard.h"
#include "app/wiring/AgentCardStatus.h"
#include "app/wiring/BarReadiness.h"
#include "app/wiring/HomeListeningLevel.h"
#include "app/shell/ShellSettings.h"
#include "core/Settings.h"
#include "dictation/DictationState.h"
#include "overlay/AgentCardHosting.h"
#include "overlay/AgentCardNotchPlaces.h"
#include "overlay/AgentCardPresenter.h"
#include "agent/hud/BarCardPlacement.h"
#include "overlay/CaretIndicatorControl.h"
#include "overlay/DictationOverlay.h"
#include "overlay/NonActivatingPanel.h"
#include "overlay/NotchOverlayControl.h"
#include "overlay/ScreenHelpers.h"
#include "overlay/ScreenSpace.h"
#include "overlay/notch/NotchOccupancy.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "uikit/QVConfetti.h"

#include <QMetaMethod>
#include <QPropertyAnimation>
#include <QWidget>

#include <cmath>

namespace {
using namespace std::chrono_literals;

QVHintKind testHintKind(const QString& kind)
{
    // The signed-out card as a returning user meets it: the session that ended is the one to look at.
    if (kind == QLatin1String("disconnesso"))
        return QVHintKind::signedOut(true);
    return QVHintKind::benvenuto();
}
} // namespace

OverlayHomeControl::OverlayHomeControl(Roles roles, std::shared_ptr<DictationOverlay> overlay,
    std::shared_ptr<CaretIndicatorControl> caret, std::shared_ptr<NotchOverlayControl> notch,
    std::shared_ptr<GlobalHotKeys> cardHotKeys, std::shared_ptr<KeyTap> cardKeyTap, UserDefaults& defaults,
    Clock& clock, Scheduler& scheduler)
    : m_roles(std::move(roles))
    , m_overlay(std::move(overlay))
    , m_caret(std::move(caret))
    , m_notch(std::move(notch))
    , m_level(std::make_shared<HomeListeningLevel>())
    , m_defaults(defaults)
    , m_clock(clock)
    , m_scheduler(scheduler)
{
    // Filled in before m_agent is built, which is given cardNotchPlaces; cardPresenters has no
    // Null here and is passed as it came.
    QStringList absent;
    fillEmptyRole<NullBarReadiness>(m_roles.readiness, "readiness", absent);
    fillEmptyRole<NullAgentCardStatus>(m_roles.cardStatus, "cardStatus", absent);
    fillEmptyRole<NullAgentCardNotchPlaces>(m_roles.cardNotchPlaces, "cardNotchPlaces", absent);
    if (!absent.isEmpty())
        qv::log(QStringLiteral("home: senza ") + absent.join(QStringLiteral(", ")));
    m_agent = std::make_unique<AgentCardHosting>(*m_overlay, m_overlay->desktop(), m_notch,
        AgentCardHosting::Roles { m_roles.cardNotchPlaces, m_level, m_roles.cardPresenters }, std::move(cardHotKeys),
        std::move(cardKeyTap), clock, scheduler);
    // The agent card takes the bar's place: a hint there goes at once, without bringing the bar back.
    QObject::connect(m_agent.get(), &AgentCardHosting::cardAboutToShow, m_agent.get(), [this] {
        if (m_hint)
            m_hint->closeForAgentCard();
    });
    SlotAudit::check(m_agent->slotInventory());
    QObject::connect(m_overlay.get(), &DictationOverlay::dictateRequested, this, &HomeControl::dictateRequested);
    // Without a caret to sit at, the indicator hands its phase and word count to the pill and the bar.
    QObject::connect(m_caret.get(), &CaretIndicatorControl::fellBack, m_overlay.get(), &DictationOverlay::setThinking);
    QObject::connect(
        m_caret.get(), &CaretIndicatorControl::fallbackWordsChanged, m_overlay.get(), &DictationOverlay::setThinkingWords);
}

SlotInventory OverlayHomeControl::slotInventory() const
{
    SlotInventory inventory = m_roles.slotInventory();
    // A signal counts as filled once something is connected to it, so the answer depends on when
    // the inventory is asked for.
    inventory.slot("dictateRequested", isSignalConnected(QMetaMethod::fromSignal(&HomeControl::dictateRequested)))
        .slot("firstExpanded", isSignalConnected(QMetaMethod::fromSignal(&HomeControl::firstExpanded)));
    return inventory;
}

SlotInventory OverlayHomeControl::Roles::slotInventory() const
{
    // A structured binding of all the roles: a role added must be named here.
    const auto& [readiness, cardStatus, cardNotchPlaces, cardPresenters] = *this;
    return SlotInventory("OverlayHomeControl")
        .role("readiness", readiness)
        .role("cardStatus", cardStatus)
        .role("cardNotchPlaces", cardNotchPlaces)
        .role("cardPresenters", cardPresenters);
}

OverlayHomeControl::~OverlayHomeControl()
{
    *m_alive = false;
    // The two hover timers have ids to cancel; the other delayed calls find m_alive expired.
    stopHoverTimers();
}

void OverlayHomeControl::setLevelProvider(std::function<float()> level)
{
    // All four take the same function: the agent card reads it through m_level, the others
    // directly. The overlay comes last because it takes the moved original.
    m_level->follow(level);
    m_caret->setLevelProvider(level);
    m_notch->setLevelProvider(level);
    m_overlay->setLevelProvider(std::move(level));
}

void OverlayHomeControl::activateOverlayIfReady()
{
    // Once the onboarding has activated its home, the bar's visibility is left alone while the
    // onboarding window is up.
    const bool onboardingVisible = m_roles.readiness->onboardingVisible();
    if (onboardingVisible && m_onboardingHomeActivated)
        return;
    const bool signedIn = m_roles.readiness->hasAuthToken();
    const bool hasModel = m_roles.readiness->hasUsableASRModel();
    // All four must hold. A signed-in, onboarded user with a model still loses the bar while the
    // onboarding is visible without an activated home. The unique connection keeps repeated
    // activations from emitting firstExpanded more than once per expansion.
    if (signedIn && readSetting(m_defaults, SettingsKeys::onboardingDone) && hasModel && !onboardingVisible) {
        // Heard from the first activation on, as before it the bar is never shown.
        QObject::connect(m_overlay.get(), &DictationOverlay::firstExpanded, this, &HomeControl::firstExpanded,
            Qt::UniqueConnection);
        m_overlay->activate();
        return;
    }
    // Until the user is signed in, onboarded and has a speech model, the bar stays hidden.
    m_overlay->hideBarForCard();
    qv::log(QStringLiteral("home: barra nascosta (accesso %1, onboarding %2, modello %3)")
                .arg(signedIn ? QStringLiteral("sì") : QStringLiteral("no"),
                    readSetting(m_defaults, SettingsKeys::onboardingDone) ? QStringLiteral("fatto")
                                                                          : QStringLiteral("da fare"),
                    hasModel ? QStringLiteral("sì") : QStringLiteral("no")));
}

void OverlayHomeControl::applyNotchHover()
{
    // Runs on every settings change: a switch to the bar home takes the wings away at once.
    if (!m_overlay->notchIsHome() && m_notch->isPanelVisible())
        m_notch->hideNow();
    if (notchHoverWanted()) {
        // Repeated settings changes must not start a second watch, as each watch renews itself.
        if (!m_notch->isHoverMonitoring()) {
            m_notch->setHoverMonitoring(true);
            watchPointer();
        }
        return;
    }
    // Switching off also undoes what the hover did: without this, boosted or expanded wings would
    // stay, as the poll that ends them is gone.
    stopHoverTimers();
    m_notch->setHoverMonitoring(false);
    m_notch->setHoverBoost(false);
    if (m_notch->isHoverExpanded())
        m_notch->endHoverExpand();
}

bool OverlayHomeControl::notchHoverWanted() const
{
    return m_overlay->notchIsHome() && readSetting(m_defaults, SettingsKeys::notchHoverExpand);
}

// X11 tells a client of the pointer's moves only over its own windows: the pointer is read ten times
// a second, and a move is what a mouse-moved monitor would report.
void OverlayHomeControl::watchPointer()
{
    std::weak_ptr<bool> alive = m_alive;
    m_pointerWatch = m_scheduler.schedule(100ms, [this, alive] {
        if (!alive.lock())
            return;
        m_pointerWatch = 0;
        // Monitoring switched off ends the chain here, because nothing schedules the next look.
        if (!m_notch->isHoverMonitoring())
            return;
        const QPointF pointer = m_overlay->desktop()->pointer();
        if (pointer != m_lastPointer) {
            m_lastPointer = pointer;
            notchHoverMouseMoved(pointer);
        }
        watchPointer();
    });
}

void OverlayHomeControl::notchHoverMouseMoved(QPointF pointer)
{
    if (!notchHoverWanted())
        return;
    // The 100 ms watch only decides whether to start; the 16 ms poll then does the opening,
    // boosting and closing.
    const auto wings = m_notch->hoverWings(pointer);
    if (wings && NotchHover::startsPoll(*wings, pointer))
        startHoverPoll();
}

void OverlayHomeControl::startHoverPoll()
{
    // Zero means no poll is pending. A pointer that keeps moving calls this often, and one poll is
    // enough.
    if (m_hoverPoll != 0)
        return;
    // Scheduled before the tick: the tick may call stopHoverPoll, which can cancel only a timer
    // that already exists. Ticking first would let the poll go on after it had been told to stop.
    scheduleHoverTick();
    hoverTick();
}

void OverlayHomeControl::scheduleHoverTick()
{
    std::weak_ptr<bool> alive = m_alive;
    m_hoverPoll = m_scheduler.schedule(std::chrono::milliseconds(16), [this, alive] {
        if (!alive.lock())
            return;
        m_hoverPoll = 0;
        // Same order as in startHoverPoll, for the same reason; the id was zeroed above because
        // that timer has fired.
        scheduleHoverTick();
        hoverTick();
    });
}

void OverlayHomeControl::hoverTick()
{
    const QPointF pointer = m_overlay->desktop()->pointer();
    // A hover switched off while polling is treated like a pointer without wings: the boost goes
    // and the poll ends.
    const auto wings = notchHoverWanted() ? m_notch->hoverWings(pointer) : std::nullopt;
    if (!wings) {
        m_notch->setHoverBoost(false);
        stopHoverPoll();
        return;
    }
    // The hover opens the wings only when nothing else wants them.
    const bool allowed = m_lastState == DictationState::idle && !m_roles.cardStatus->connectPromptShowing()
        && !m_agent->agentCardVisible() && !m_onboardingHomeActivated;
    // The decision is made from the wings, the pointer and that permission; the lines below only
    // carry out the step, and several parts of one step can apply together.
    const NotchHover::Step step = NotchHover::tick(*wings, pointer, allowed);
    if (step.expand)
        m_notch->hoverExpand();
    // An empty boost means no change; false takes it away.
    if (step.boost)
        m_notch->setHoverBoost(*step.boost);
    if (step.endHoverExpand)
        m_notch->endHoverExpand();
    if (!step.keepPolling)
        stopHoverPoll();
}

void OverlayHomeControl::stopHoverPoll()
{
    if (m_hoverPoll != 0)
        m_scheduler.cancel(m_hoverPoll);
    m_hoverPoll = 0;
}

void OverlayHomeControl::stopHoverTimers()
{
    if (m_pointerWatch != 0)
        m_scheduler.cancel(m_pointerWatch);
    m_pointerWatch = 0;
    stopHoverPoll();
}

void OverlayHomeControl::collapseNotchOnResign()
{
    if (!m_overlay->notchIsHome())
        return;
    m_notch->setHoverBoost(false);
    // Ending a hover expansion is enough; a held greeting is looked at only when the wings were
    // not opened by hover.
    if (m_notch->isHoverExpanded()) {
        m_notch->endHoverExpand();
        return;
    }
    // A dictation under way keeps the text in the wings.
    if (!m_overlay->dictating() && m_notch->holdsGreeting())
        m_notch->clearText();
}

void OverlayHomeControl::showReadyCard()
{
    if (readSetting(m_defaults, SettingsKeys::readyCardShown))
        return;
    // "Ready" with no speech model (its download failed or is still under way) would be false: the card
    // waits for a start that has one.
    if (!m_roles.readiness->hasUsableASRModel()) {
        qv::log(QStringLiteral("home: scheda \"pronto\" rimandata, nessun modello vocale utilizzabile"));
        return;
    }
    // Written before the delay, so a second call within the 450 ms finds it set and schedules no
    // second card.
    writeSetting(m_defaults, SettingsKeys::readyCardShown, true);
    std::weak_ptr<bool> alive = m_alive;
    m_scheduler.schedule(450ms, [this, alive] {
        if (alive.lock())
            showHintCard(QVHintKind::pronto());
    });
}

void OverlayHomeControl::showTestHintPanel(const QString& kind)
{
    std::weak_ptr<bool> alive = m_alive;
    const QVHintKind hint = testHintKind(kind);
    m_scheduler.schedule(500ms, [this, alive, hint] {
        if (alive.lock())
            showHintCard(hint);
    });
}

void OverlayHomeControl::showHintCard(const QVHintKind& kind, std::function<void()> signIn)
{
    // The agent card has the place; the hint is dropped, not queued.
    if (m_agent->agentCardVisible()) {
        qv::log(QStringLiteral("home: riquadro \"%1\" non mostrato, la card agente è a schermo").arg(kind.headline()));
        return;
    }
    // Replaced at each hint, also by an empty function, so a hint without a sign-in action cannot
    // run the previous one's.
    m_signIn = std::move(signIn);
    SignedOutCard& card = hint();
    if (m_overlay->notchIsHome())
        m_notch->hideNow();
    card.show(kind);
    qv::log(QStringLiteral("home: riquadro \"%1\" a schermo").arg(kind.headline()));
}

SignedOutCard& OverlayHomeControl::hint()
{
    // Built at the first hint and kept, so the connections below are made once.
    if (m_hint)
        return *m_hint;
    // Under the notch only while no other window occupies its band; otherwise beside the bar.
    m_hint = std::make_unique<SignedOutCard>(
        m_defaults, std::make_shared<BarCardPlacement>(*m_overlay, true), m_clock, m_scheduler);
    DictationOverlay* overlay = m_overlay.get();
    SignedOutCard* card = m_hint.get();
    QObject::connect(card, &SignedOutCard::aboutToOpen, card, [overlay] { overlay->settleBar(); });
    // The bar comes back only when a hint took it away: a signed-out user has none to restore. A hint that
    // replaces one still folding away inherits the bar that one took.
    auto barWasVisible = std::make_shared<bool>(false);
    // A visible bar sets the flag to true; a second hint then finds the bar hidden, but the flag
    // stays true through the "or", so the final close still restores the bar.
    QObject::connect(card, &SignedOutCard::barTakenOver, card, [overlay, barWasVisible] {
        *barWasVisible = *barWasVisible || overlay->restingVisible();
        overlay->hideBarForCard();
    });
    QObject::connect(card, &SignedOutCard::closed, card, [overlay, barWasVisible] {
        // During a dictation the bar is already in use and is not brought back here; the flag is
        // cleared either way for the next hint.
        if (*barWasVisible && !overlay->dictating())
            overlay->restoreBarAfterCard();
        *barWasVisible = false;
    });
    QObject::connect(card, &SignedOutCard::signInRequested, card, [this] {
        if (m_signIn)
            m_signIn();
    });
    SlotAudit::check(m_hint->slotInventory());
    return *m_hint;
}

void OverlayHomeControl::hideNotchNow()
{
    m_notch->hideNow();
}

void OverlayHomeControl::setOnboardingHomeActivated(bool activated)
{
    // Read by activateOverlayIfReady, which then leaves the bar alone while the onboarding is
    // visible, and by hoverTick, which then forbids hover expansion.
    m_onboardingHomeActivated = activated;
}

void OverlayHomeControl::activateOnboardingHome(bool notch)
{
    // The wings start hidden, until a text or look opens them; the bar is activated at once,
    // without the checks of activateOverlayIfReady.
    if (notch) {
        m_notch->hideNow();
        return;
    }
    m_overlay->activate();
}

void OverlayHomeControl::showOnboardingHint(
    const QString& text, bool green, const std::optional<QString>& highlight, std::optional<double> seconds)
{
    showHintCard(QVHintKind::onboarding(text, green, highlight, seconds));
}

void OverlayHomeControl::dismissHintCardThen(std::function<void()> completion)
{
    // No card was ever built, so there is nothing to wait for and the completion runs before this
    // returns.
    if (!m_hint) {
        if (completion)
            completion();
        return;
    }
    m_hint->dismiss(std::move(completion));
}

void OverlayHomeControl::setOverlayBusy(bool busy)
{
    m_overlay->setBusy(busy);
}

void OverlayHomeControl::showNotchText(const NotchText& text, bool hold, std::function<void()> completion)
{
    if (hold)
        m_notch->showText(text, std::move(completion));
    else
        m_notch->replaceText(text, std::move(completion));
}

void OverlayHomeControl::showNotchCheck()
{
    m_notch->showCheck();
}

void OverlayHomeControl::setNotchLook(std::optional<NotchOverlayControl::Look> look)
{
    if (look)
        m_notch->open(*look);
    else
        m_notch->closeIfIdle();
}

void OverlayHomeControl::showOnboardingConfetti()
{
    const std::optional<QRectF> bar = m_overlay->restingFrame();
    // No resting bar, or one without real width, gives no place to centre on.
    if (!bar || bar->width() <= 1)
        return;
    // A click-through panel centred over the bar, its lower edge 20 pt under the bar's top; the bar's
    // frame is in the overlay's y-up space, the panel's in Qt's.
    const QRectF barOnScreen = ScreenSpace::current().toQt(*bar);
    auto* panel = new NonActivatingPanel(NonActivatingPanel::Mouse::Ignored);
    panel->setLevel(NonActivatingPanel::celebrationLevel);
    // Closing the panel deletes it, with the confetti and the fade that are its children.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setObjectName(QStringLiteral("onboarding-confetti"));
    // With the bar's centre at x 960 and its top at 1000, the panel gets x 700 and y 760; 760 +
    // 260 = 1020 is the lower edge, 20 under the bar's top.
    panel->setGeometry(
        QRect(int(std::lround(barOnScreen.center().x() - 260)), int(std::lround(barOnScreen.top() + 20 - 260)), 520, 260));
    auto* confetti = new QVConfetti(m_clock, m_scheduler, panel);
    confetti->setGeometry(panel->rect());
    panel->orderFrontRegardless();
    // The panel may be gone before the delay ends; the guarded pointer then reads null.
    QPointer<QWidget> weak(panel);
    // Only the panel is touched, so no m_alive check is needed. It stays 2.6 s, fades for 0.5 s
    // and closes, about 3.1 s in all.
    m_scheduler.schedule(2600ms, [weak] {
        if (!weak)
            return;
        auto* fade = new QPropertyAnimation(weak, "windowOpacity", weak);
        fade->setDuration(500);
        fade->setStartValue(1.0);
        fade->setEndValue(0.0);
        QObject::connect(fade, &QPropertyAnimation::finished, weak, &QWidget::close);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

void OverlayHomeControl::showSignInCard(bool hadSession, std::function<void()> signIn)
{
    showHintCard(QVHintKind::signedOut(hadSession), std::move(signIn));
}

void OverlayHomeControl::showWelcomeCard()
{
    showHintCard(QVHintKind::benvenuto());
}

void OverlayHomeControl::dismissHintCard()
{
    if (m_hint)
        m_hint->dismiss();
}

bool OverlayHomeControl::isHintCardVisible() const
{
    return m_hint && m_hint->visible();
}

void OverlayHomeControl::showDictating()
{
    // A dictation starts: the hint closes (its countdown and kind go with it).
    if (m_hint && m_hint->visible()) {
        // The presenter is closed directly instead of through dismiss(), so the countdown and the
        // kind are cleared here by hand.
        m_hint->stopCountdown();
        m_hint->clearHint();
        m_hint->presenter().close(nullptr, std::nullopt);
    }
    m_overlay->showDictating();
}

void OverlayHomeControl::overlayRefresh()
{
    m_overlay->overlayRefresh();
}

void OverlayHomeControl::showDictationFailed()
{
    if (m_overlay->notchIsHome())
        m_notch->showError();
    else
        m_overlay->showFailure();
}

void OverlayHomeControl::hideCaretIndicator()
{
    m_caret->hide();
}

void OverlayHomeControl::setCaretWordCount(int words)
{
    m_caret->setWords(words);
}

bool OverlayHomeControl::agentConnectPromptShowing() const
{
    return m_roles.cardStatus->connectPromptShowing();
}

void OverlayHomeControl::shakeAgentCard()
{
    m_agent->shakeAgentCard();
}

void OverlayHomeControl::presentState(DictationState state)
{
    // Stored before the updates for hoverTick, which lets the hover open the wings only when the
    // last state is idle.
    m_lastState = state;
    updateCaretIndicator(state);
    updateOverlay(state);
}

void OverlayHomeControl::updateCaretIndicator(DictationState state)
{
    switch (state) {
    case DictationState::recording:
        // showListening() is called only with the setting on. Its result picks the place: true
        // gives pill, false caret; with the setting off the place is none.
        m_caretPlace = !readSetting(m_defaults, SettingsKeys::caretIndicator) ? CaretIndicatorPlace::none
            : m_caret->showListening()                                        ? CaretIndicatorPlace::pill
                                                                              : CaretIndicatorPlace::caret;
        return;
    case DictationState::transcribing:
    case DictationState::cleaning:
        if (m_caret->isShowing())
            m_caret->showWriting();
        return;
    // The indicator goes when typing starts, but the caret point is not cleared until idle.
    case DictationState::typing:
        m_caret->hide();
        return;
    case DictationState::idle:
        m_caret->hide();
        clearCaretPoint();
        return;
    }
}

void OverlayHomeControl::updateOverlay(DictationState state)
{
    const bool recording = state == DictationState::recording;
    const AgentCardPresenter* card = m_agent->presenter();
    if (m_overlay->notchIsHome() && card && m_agent->agentCardVisible() && card->builtNotch()
        && m_roles.cardStatus->dictationStartedWithCardOpen()) {
        // The notch card shows the listening wave in place of the wings.
        m_agent->setAgentCardListening(recording);
        // The wings close and the return skips setBusy, so the bar is left as it was.
        m_notch->close();
        return;
    }
    // The remaining cases switch the card's wave off, so one left listening does not go on when
    // these conditions stop holding.
    m_agent->setAgentCardListening(false);
    if (recording)
        m_notch->open(NotchOverlayControl::Look::listening);
    else if (state == DictationState::idle)
        m_notch->close();
    else
        m_notch->open(NotchOverlayControl::Look::writing);
    // Processing began: the pill's waveform stills and stops following the microphone.
    m_overlay->setBusy(state == DictationState::transcribing || state == DictationState::cleaning
        || state == DictationState::typing);
}
