/*
 * Shows the onboarding's greeting, texts and listening state on the home the user chose, which is
 * either the notch or a hint card. Calls other than the greeting do nothing until that home is
 * activated. While a greeting runs, m_greeting is set, and a text or a reset that arrives is
 * parked in m_pendingHome; finishGreeting runs it afterwards. Delayed callbacks hold a weak
 * pointer to m_alive and test it before they touch the object.
 */
#include "app/OnboardingHomeHooks.h"

#include "app/HomeControl.h"
#include "core/Localization.h"
#include "onboarding/showcase/GreetingLine.h"
#include "platform/Log.h"

using namespace std::chrono_literals;

OnboardingHomeHooks::OnboardingHomeHooks(std::shared_ptr<HomeControl> home, std::function<float()> recorderLevel,
    std::function<bool()> homeIsNotch, Scheduler& scheduler)
    : m_home(std::move(home))
    , m_recorderLevel(std::move(recorderLevel))
    , m_homeIsNotch(std::move(homeIsNotch))
    , m_scheduler(scheduler)
{
}

OnboardingHomeHooks::~OnboardingHomeHooks()
{
    *m_alive = false;
}

bool OnboardingHomeHooks::activated() const
{
    return m_home->onboardingHomeActivated();
}

// Without a flag the text comes back unchanged, globe included. With one, each globe in the text
// is replaced, so "Ciao 🌍" with "🇫🇷" gives "Ciao 🇫🇷".
QString OnboardingHomeHooks::withFlag(const QString& text, const std::optional<QString>& flag)
{
    if (!flag)
        return text;
    QString out = text;
    out.replace(QStringLiteral("🌍"), *flag);
    return out;
}

// Trailing exclamation marks go first, then blanks at both ends, then the check mark is added: "
// Fatto !!" becomes " Fatto ", then "Fatto", then "Fatto ✓".
QString OnboardingHomeHooks::notchDoneText(const QString& text)
{
    QString out = text;
    while (out.endsWith(u'!'))
        out.chop(1);
    // Line breaks do not count as blanks here, so the trimming stops at them and they stay in the
    // text.
    auto blank = [](QChar c) { return c.isSpace() && c != u'\n' && c != u'\r'; };
    qsizetype start = 0;
    qsizetype end = out.size();
    while (start < end && blank(out.at(start)))
        ++start;
    while (end > start && blank(out.at(end - 1)))
        --end;
    return out.mid(start, end - start) + QStringLiteral(" ✓");
}

void OnboardingHomeHooks::showOnboardingGreeting(const QString& firstName, std::function<void()> completion)
{
    const QVAttributedText line = greetingAttributedText(firstName, 18);
    // Set before anything is shown or scheduled, so that a text arriving meanwhile waits instead
    // of replacing the greeting.
    m_greeting = true;
    std::weak_ptr<bool> alive = m_alive;
    // Both homes end here. If the object is gone by then, the completion still runs, but no member
    // is touched.
    auto finish = [this, alive, completion] {
        if (alive.lock()) {
            finishGreeting(completion);
            return;
        }
        if (completion)
            completion();
    };
    if (m_homeIsNotch()) {
        // The wings have no text of their own here: the line waits its time on the bar's schedule.
        qv::log(QStringLiteral("home: saluto nella notch \"%1\"").arg(line.plainText()));
        m_scheduler.schedule(1500ms, finish);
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
            m_scheduler.schedule(2000ms, finish);
        });
    });
}

// The flag must fall before the parked call runs: showOnboardingHomeText and resetOnboardingHome
// would otherwise see a greeting and park themselves again. The slot is emptied first too, and the
// caller's completion comes last.
void OnboardingHomeHooks::finishGreeting(std::function<void()> completion)
{
    m_greeting = false;
    std::function<void()> pending = std::move(m_pendingHome);
    m_pendingHome = nullptr;
    if (pending)
        pending();
    if (completion)
        completion();
}

void OnboardingHomeHooks::showOnboardingHomeText(const QString& text, bool done)
{
    if (!activated())
        return;
    if (m_greeting) {
        std::weak_ptr<bool> alive = m_alive;
        // There is a single slot, so the latest request wins: a text followed by a reset during
        // the greeting leaves only the reset. The flag is put in when the parked call runs, not
        // now.
        m_pendingHome = [this, alive, text, done] {
            if (alive.lock())
                showOnboardingHomeText(text, done);
        };
        return;
    }
    const QString shown = withFlag(text, onboardingFlag);
    if (m_homeIsNotch()) {
        qv::log(QStringLiteral("home: testo nella notch \"%1\"").arg(done ? notchDoneText(shown) : shown));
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
    if (m_homeIsNotch()) {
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
    // This notice does not look at m_greeting, so it is never parked.
    if (m_homeIsNotch()) {
        qv::log(QStringLiteral("home: tasto aggiornato (notch)"));
        return;
    }
    m_home->showOnboardingHint(
        translate(QStringLiteral("Tasto aggiornato"), QStringLiteral("Shortcut updated")), true, std::nullopt, 2.0);
}

void OnboardingHomeHooks::setOnboardingHomeListening(bool listening, bool writing, std::function<float()> level)
{
    if (!activated())
        return;
    // Listening is tested first and wins when both arguments are true.
    if (listening) {
        m_home->setLevelProvider(std::move(level));
        m_home->showDictating();
        return;
    }
    if (writing) {
        m_home->setOverlayBusy(true);
        // While writing, the level is held at zero, so the provider given for listening is no
        // longer asked.
        m_home->setLevelProvider([] { return 0.0f; });
        return;
    }
    m_home->overlayRefresh();
    // Neither listening nor writing: the recorder's own level takes over again from the
    // onboarding's provider.
    m_home->setLevelProvider(m_recorderLevel);
}
