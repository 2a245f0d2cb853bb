/*
 * Plays a fixed script of key and switch moves against the program and judges each scenario by the
 * sounds it recorded. The run puts every start, step and check on the scheduler up front and
 * returns; the closures share a failure count, the held text and the injector's hold. Each check
 * compares the moments received since its scenario's start with the expected list, and the summary
 * releases the hold and clears the running flag. While the hold lasts, typed and copied text ends
 * in HeldText, whose fields are guarded by one mutex.
 */
#include "devmodes/SoundSelfTest.h"

#include "core/SettingsKeys.h"

#include "platform/Clock.h"

#include <algorithm>
#include <atomic>

namespace SoundSelfTest {

namespace {

// One flag for the process: the run sets it, the summary clears it, and a second run is refused in
// between.
std::atomic<bool>& running()
{
    static std::atomic<bool> flag { false };
    return flag;
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

Millis ms(int value)
{
    return Millis(value);
}

} // namespace

bool isRunning()
{
    return running().load();
}

QString listText(const QStringList& moments)
{
    QStringList quoted;
    for (const QString& moment : moments)
        quoted.append(QLatin1Char('"') + moment + QLatin1Char('"'));
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Order and repeats count. With "errore-dettatura" ignored, received [confermata, errore,
// conclusa] in their full names passes against [confermata, conclusa], while a cue heard twice
// fails.
bool matches(const QStringList& received, const QStringList& ignore, const QStringList& expected)
{
    QStringList filtered;
    for (const QString& moment : received) {
        if (!ignore.contains(moment))
            filtered.append(moment);
    }
    return filtered == expected;
}

SlotInventory Host::slotInventory() const
{
    // A structured binding of every member: a member added to the host must be named here.
    const auto& [keys, program, log, scheduler, injector] = *this;
    return SlotInventory("SoundSelfTest::Host")
        .role("keys", keys)
        .role("program", program)
        .role("log", log)
        .slot("scheduler", scheduler)
        .slot("injector", injector);
}

// toggleSoundAtStart has to come from the caller, because by the time of restoreToggleSound the
// setting itself already reads false.
void perform(Move move, const Host& host, bool toggleSoundAtStart)
{
    SelfTestKeys& keys = *host.keys;
    SoundSelfTestProgram& program = *host.program;
    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when a Move is added.
    switch (move) {
    case Move::press:
        keys.sendBarePress();
        return;
    case Move::release:
        keys.sendBareRelease();
        return;
    case Move::repress:
        // The release goes first, so the state machine sees a complete press end before the next
        // one begins, with no delay between them.
        keys.sendBareRelease();
        keys.sendBarePress();
        return;
    case Move::otherKey:
        keys.sendOtherKey();
        return;
    case Move::hotkeyPressed:
        keys.hotkeyPressed();
        return;
    case Move::hotkeyReleased:
        keys.hotkeyReleased();
        return;
    case Move::switchOn:
        program.setGlobalDictationEnabled(true);
        return;
    case Move::switchOff:
        program.setGlobalDictationEnabled(false);
        return;
    case Move::pause:
        // Forgotten before the switch goes off, so the first paused press shows the notice.
        // Scenario G2 does this once and then presses three times.
        keys.forgetPauseNotice();
        program.setGlobalDictationEnabled(false);
        return;
    case Move::muteToggleSound:
        program.setDefaultsBool(SettingsKeys::toggleSoundEnabled, false);
        return;
    case Move::restoreToggleSound:
        program.setDefaultsBool(SettingsKeys::toggleSoundEnabled, toggleSoundAtStart);
        return;
    }
}

std::vector<Scenario> scenarios(const QStringList& toggleList)
{
    using enum Move;
    // The pause notice's cue is silent, and the player records only what it plays: a paused press leaves
    // no moment, so the paused scenarios hear the two switch sounds alone.
    const QStringList pausedExpected = toggleList + toggleList;
    // Each entry gives label, steps, settle time, ignored moments and expected moments. The holds
    // of 50 to 300 ms expect silence; only E, held for 1200 ms, expects the two dictation cues.
    // With the toggle sound on, G and G2 expect "toggle-globale" twice, once for pause and once
    // for switchOn; with it off, they expect nothing. H mutes that sound before it switches, so
    // its list is empty either way.
    return {
        { QStringLiteral("A flick 50ms"), { { ms(0), press }, { ms(50), release } }, ms(1200), {}, {} },
        { QStringLiteral("B scorciatoia 250ms"), { { ms(0), press }, { ms(250), release } }, ms(1200), {}, {} },
        { QStringLiteral("C scorciatoia 300ms"), { { ms(0), press }, { ms(300), release } }, ms(1200), {}, {} },
        { QStringLiteral("D option+tasto"), { { ms(0), press }, { ms(200), otherKey }, { ms(300), release } }, ms(1200),
            {}, {} },
        { QStringLiteral("E dettatura vera"), { { ms(0), press }, { ms(1200), release } }, ms(2000),
            { QStringLiteral("errore-dettatura") },
            { QStringLiteral("dettatura-confermata"), QStringLiteral("dettatura-conclusa") } },
        { QStringLiteral("F race carbon"),
            { { ms(0), press }, { ms(250), release }, { ms(275), hotkeyPressed }, { ms(400), hotkeyReleased } },
            ms(1200), {}, {} },
        { QStringLiteral("G in pausa"),
            { { ms(0), pause }, { ms(300), press }, { ms(1500), release }, { ms(2000), switchOn } }, ms(1500), {},
            pausedExpected },
        { QStringLiteral("G2 in pausa, avviso non ripetuto"),
            { { ms(0), pause }, { ms(300), press }, { ms(1200), repress }, { ms(2100), repress }, { ms(3000), release },
                { ms(3200), switchOn } },
            ms(1500), {}, pausedExpected },
        { QStringLiteral("H interruttore muto"),
            { { ms(0), muteToggleSound }, { ms(200), switchOff }, { ms(800), switchOn },
                { ms(1200), restoreToggleSound } },
            ms(1200), {}, {} },
    };
}

// Both counts come from the same text.size(), so the caller sees the text as fully sent although
// nothing left the program.
HeldText::Result HeldText::typeText(const QString& text, const Options&)
{
    std::lock_guard lock(m_mutex);
    m_held.append(text);
    Result result;
    result.graphemesSent = text.size();
    result.graphemesTotal = text.size();
    return result;
}

// Claims success without sending or recording a stroke: text pasted this way was already recorded
// by setText.
bool HeldText::postKeyStroke(quint32, quint32)
{
    return true;
}

std::optional<Clipboard::Snapshot> HeldText::snapshot()
{
    std::lock_guard lock(m_mutex);
    Snapshot snapshot;
    // An empty clipboard gives a snapshot without items, which restore turns back into an empty
    // text.
    if (!m_clipboard.isEmpty())
        snapshot.items.append({ QStringLiteral("text/plain"), m_clipboard.toUtf8() });
    return snapshot;
}

std::optional<QString> HeldText::text()
{
    std::lock_guard lock(m_mutex);
    return m_clipboard;
}

std::optional<quint64> HeldText::setText(const QString& text)
{
    std::lock_guard lock(m_mutex);
    m_clipboard = text;
    // Copied text counts as held just like typed text, since pasting it would have put it in the
    // front application.
    m_held.append(text);
    return ++m_changes;
}

bool HeldText::restore(const Snapshot& snapshot)
{
    std::lock_guard lock(m_mutex);
    // The old content is not added to m_held, as it is no new output of the run, but the change
    // count still rises as for any other write.
    m_clipboard = snapshot.isEmpty() ? QString() : QString::fromUtf8(snapshot.items.first().second);
    ++m_changes;
    return true;
}

quint64 HeldText::changeCount() const
{
    std::lock_guard lock(m_mutex);
    return m_changes;
}

QStringList HeldText::held() const
{
    std::lock_guard lock(m_mutex);
    return m_held;
}

bool run(const QString& switchValue, const Host& host)
{
    if (switchValue != QStringLiteral("1") || running().load())
        return false;
    running() = true;
    // Shared because the checks and the summary run after this call has returned.
    auto failures = std::make_shared<int>(0);
    host.log->line(QStringLiteral("SUONI SELFTEST: avvio (bareOption=%1, suoni=%2)")
                       .arg(boolText(host.program->defaultsBool(SettingsKeys::holdOptionToDictate)),
                           boolText(host.program->defaultsBool(SettingsKeys::soundsEnabled))));
    // Read before any scenario is scheduled: it decides which switch sounds are expected and is
    // the value H restores at its end.
    const bool toggleSound = host.program->defaultsBool(SettingsKeys::toggleSoundEnabled);
    const QStringList toggleList = toggleSound ? QStringList { QStringLiteral("toggle-globale") } : QStringList {};

    // The real dictation of the run must not type into whatever application is in front.
    auto held = std::make_shared<HeldText>();
    // Accessibility and frontmost stay the desktop's own, while a single HeldText fills the three
    // remaining places, so what is copied during the run is also what is read back.
    const Injector::Facilities desktop = host.injector->facilities();
    // The hold, let go by the summary, covers the selection too: the paster and the voice shortcut read it there.
    auto hold = std::make_shared<std::unique_ptr<Injector::Hold>>(
        host.injector->holdBackThrough(std::make_shared<const Injector>(
            Injector::Facilities { desktop.accessibility, desktop.frontmost, held, held, held })));

    Scheduler& scheduler = *host.scheduler;
    Millis start = ms(1000);
    for (const Scenario& scenario : scenarios(toggleList)) {
        // The closures outlive this loop and its scenario list, so they capture copies of the
        // label, lists and host; the host's shared pointers keep its roles alive until the
        // summary.
        const QString label = scenario.label;
        scheduler.schedule(start, [host, label] {
            // Cleared at the start of each scenario, so its check sees no moments left over from
            // the one before.
            host.program->clearPlayedMoments();
            host.log->line(QStringLiteral("SUONI SELFTEST [%1]: avvio").arg(label));
        });
        Millis longest = ms(0);
        for (const Step& step : scenario.steps) {
            scheduler.schedule(
                start + step.delay, [host, move = step.move, toggleSound] { perform(move, host, toggleSound); });
            // The latest delay is searched for rather than taken from the last step, so the steps
            // need not be listed in time order.
            longest = std::max(longest, step.delay);
        }
        // Scenario A starts at 1000 ms, its last step is at 50 and it settles for 1200, so its
        // check runs at 2250 ms.
        scheduler.schedule(start + longest + scenario.settle,
            [host, label, failures, ignore = scenario.ignore, expected = scenario.expected] {
                const QStringList received = host.program->playedMoments();
                const bool pass = matches(received, ignore, expected);
                if (!pass)
                    ++*failures;
                host.log->line(QStringLiteral("SUONI SELFTEST [%1]: atteso %2, ricevuto %3 — %4")
                                   .arg(label, listText(expected), listText(received),
                                       pass ? QStringLiteral("PASS") : QStringLiteral("FAIL")));
            });
        // The 600 ms keep a check apart from the next scenario's clearing: B starts at 2850 ms.
        // After all nine scenarios start is 27500 ms, the time of the summary.
        start += longest + scenario.settle + ms(600);
    }
    scheduler.schedule(start, [host, failures, held, hold] {
        // The injector gets its desktop facilities back before the flag falls, so real key events
        // are ignored until the hold is gone. The hold sits in a shared box because a closure
        // owning a unique_ptr directly could not be copied.
        hold->reset();
        running() = false;
        if (const qsizetype count = held->held().size(); count > 0)
            host.log->line(
                QStringLiteral("SUONI SELFTEST: %1 testi trattenuti, nessuno scritto nell'applicazione in primo piano")
                    .arg(count));
        host.log->line(*failures == 0 ? QStringLiteral("SUONI SELFTEST: fine — TUTTO PASS")
                                      : QStringLiteral("SUONI SELFTEST: fine — %1 FAIL").arg(*failures));
    });
    return true;
}

} // namespace SoundSelfTest
