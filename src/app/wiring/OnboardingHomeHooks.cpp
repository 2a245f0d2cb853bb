/*
 * Turns the onboarding's greeting, titles, resets and microphone test into calls on the dictation
 * home, choosing at each call between the notch and the bar through m_homeChoice. A greeting sets
 * m_greeting until finishGreeting runs; a title or reset asked for meanwhile is parked in
 * m_pendingHome and replayed then. Delayed callbacks hold a weak copy of m_alive, which expires
 * with the hooks. The microphone test swaps the home's level provider, and its end puts the
 * recorder's back.
 */
#include "app/wiring/OnboardingHomeHooks.h"

#include "app/shell/HomeControl.h"
#include "core/Localization.h"
#include "onboarding/showcase/GreetingLine.h"
#include "overlay/HomeChoice.h"
#include "overlay/ListeningLevel.h"
#include "overlay/OverlayFonts.h"
#include "platform/Log.h"

using namespace std::chrono_literals;

OnboardingHomeHooks::OnboardingHomeHooks(std::shared_ptr<HomeControl> home,
    std::shared_ptr<ListeningLevel> recorderLevel, std::shared_ptr<HomeChoice> homeChoice, Scheduler& scheduler)
    : m_home(std::move(home))
    , m_recorderLevel(std::move(recorderLevel))
    , m_homeChoice(std::move(homeChoice))
    , m_scheduler(scheduler)
{
    // These two roles get Null objects when left empty, so the methods below dereference them
    // unchecked; m_home has no such substitute and must be given.
    QStringList absent;
    fillEmptyRole<NullListeningLevel>(m_recorderLevel, "recorderLevel", absent);
    fillEmptyRole<NullHomeChoice>(m_homeChoice, "homeChoice", absent);
    if (!absent.isEmpty())
        qv::log(QStringLiteral("onboarding: casa senza ") + absent.join(QStringLiteral(", ")));
}

SlotInventory OnboardingHomeHooks::slotInventory() const
{
    return SlotInventory("OnboardingHomeHooks")
        .role("recorderLevel", m_recorderLevel)
        .role("homeChoice", m_homeChoice);
}

void OnboardingHomeHooks::followRecorder()
{
    // The lambda holds its own shared pointer, so the level outlives these hooks while the home
    // still asks for it.
    m_home->setLevelProvider([level = m_recorderLevel] { return level->level(); });
}

OnboardingHomeHooks::~OnboardingHomeHooks()
{
    *m_alive = false;
}

bool OnboardingHomeHooks::activated() const
{
    return m_home->onboardingHomeActivated();
}

QString OnboardingHomeHooks::withFlag(const QString& text, const std::optional<QString>& flag)
{
    if (!flag)
        return text;
    QString out = text;
    out.replace(QStringLiteral("🌍"), *flag);
    return out;
}

QString OnboardingHomeHooks::notchDoneText(const QString& text)
{
    // "Done !!" loses both marks, then the blank they leave, and becomes "Done ✓"; a mark followed
    // by a blank stays, as the loop looks only at the last character.
    QString out = text;
    while (out.endsWith(u'!'))
        out.chop(1);
    // Line breaks are not blanks here, so they survive at either end of the title.
    auto blank = [](QChar c) { return c.isSpace() && c != u'\n' && c != u'\r'; };
    qsizetype start = 0;
    qsizetype end = out.size();
    while (start < end && blank(out.at(start)))
        ++start;
    while (end > start && blank(out.at(end - 1)))
        --end;
    return out.mid(start, end - start) + QStringLiteral(" ✓");
}

QColor OnboardingHomeHooks::notchTitleColour(bool done)
{
    return done ? QColor::fromRgbF(0.16f, 0.72f, 0.35f) : QColor(0xFB, 0xFA, 0xF7);
}

void OnboardingHomeHooks::showOnboardingGreeting(const QString& firstName, std::function<void()> completion)
{
    const QVAttributedText line = greetingAttributedText(firstName, 18);
    m_greeting = true;
    std::weak_ptr<bool> alive = m_alive;
    // The caller's completion runs even if the hooks are gone; only the work on members is
    // skipped.
    auto finish = [this, alive, completion] {
        if (alive.lock()) {
            finishGreeting(completion);
            return;
        }
        if (completion)
            completion();
    };
    if (m_homeChoice->isNotch()) {
        // The wings show the line once and fold back; the finish step runs when it is gone.
        const QFont font = line.runs.isEmpty() ? QFont() : line.runs.first().font;
        m_home->showNotchText({ line.plainText(), font, notchTitleColour(false) }, false, finish);
        return;
    }
    const QString text = line.plainText();
    const std::optional<QString> name = firstName.isEmpty() ? std::nullopt : std::optional(firstName);
    m_home->dismissHintCardThen([this, alive, text, name, finish] {
        if (!alive.lock())
            return;
        // Not from inside the closing card's own completion: the card shows again once that has returned.
        m_scheduler.schedule(0ms, [this, alive, text, name, finish] {
            if (!alive.lock())
                return;
            m_home->showOnboardingHint(text, false, name, 3.0);
            // The next step comes after 2 s though the hint is given 3, so a parked title can take
            // its place before it runs out.
            m_scheduler.schedule(2000ms, finish);
        });
    });
}

void OnboardingHomeHooks::finishGreeting(std::function<void()> completion)
{
    // Cleared before the parked call runs: that call checks m_greeting and would otherwise park
    // itself again.
    m_greeting = false;
    // Taken out of the member first, so that nothing the call does can replace the function while
    // it runs.
    std::function<void()> pending = std::move(m_pendingHome);
    m_pendingHome = nullptr;
    if (pending)
        pending();
    if (completion)
        completion();
}

void OnboardingHomeHooks::showOnboardingHomeText(const QString& text, bool done)
{
    // Checked again when a parked title is replayed, since the replay calls this method anew.
    if (!activated())
        return;
    if (m_greeting) {
        std::weak_ptr<bool> alive = m_alive;
        m_pendingHome = [this, alive, text, done] {
            if (alive.lock())
                showOnboardingHomeText(text, done);
        };
        return;
    }
    // The flag is read when the title is shown, so one picked during the greeting still reaches a
    // parked title.
    const QString shown = withFlag(text, onboardingFlag);
    if (m_homeChoice->isNotch()) {
        QFont font = OverlayFonts::system(17, QFont::DemiBold);
        font.setLetterSpacing(QFont::AbsoluteSpacing, -0.1);
        m_home->showNotchText({ done ? notchDoneText(shown) : shown, font, notchTitleColour(done) }, true, nullptr);
        return;
    }
    m_home->showOnboardingHint(shown, done, std::nullopt, 6.0);
    if (done)
        m_home->showOnboardingConfetti();
}

void OnboardingHomeHooks::resetOnboardingHome()
{
    if (!activated())
        return;
    if (m_greeting) {
        std::weak_ptr<bool> alive = m_alive;
        m_pendingHome = [this, alive] {
            if (alive.lock())
                resetOnboardingHome();
        };
        return;
    }
    if (m_homeChoice->isNotch()) {
        m_home->hideNotchNow();
        return;
    }
    m_home->dismissHintCard();
}

void OnboardingHomeHooks::resetOnboardingHomeForMicTest()
{
    resetOnboardingHome();
}

void OnboardingHomeHooks::showOnboardingKeyUpdated()
{
    if (!activated())
        return;
    if (m_homeChoice->isNotch()) {
        m_home->showNotchCheck();
        return;
    }
    m_home->showOnboardingHint(
        translate(QStringLiteral("Tasto aggiornato"), QStringLiteral("Shortcut updated")), true, std::nullopt, 2.0);
}

void OnboardingHomeHooks::setOnboardingHomeListening(bool listening, bool writing, std::function<float()> level)
{
    if (!activated())
        return;
    if (m_homeChoice->isNotch()) {
        // Listening wins when both flags are set.
        if (listening) {
            m_home->setLevelProvider(std::move(level));
            m_home->setNotchLook(NotchOverlayControl::Look::listening);
        } else if (writing) {
            m_home->setNotchLook(NotchOverlayControl::Look::writing);
        } else {
            followRecorder();
            m_home->setNotchLook(std::nullopt);
        }
        return;
    }
    if (listening) {
        m_home->setLevelProvider(std::move(level));
        m_home->showDictating();
        return;
    }
    if (writing) {
        m_home->setOverlayBusy(true);
        // A constant zero keeps the wave flat while writing, whatever the microphone hears.
        m_home->setLevelProvider([] { return 0.0f; });
        return;
    }
    m_home->overlayRefresh();
    followRecorder();
}
