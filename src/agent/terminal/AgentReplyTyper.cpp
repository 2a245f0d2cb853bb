/*
 * Types a reply into an agent's terminal pane, checking the screen against the expected prompt or
 * menu around the keys it sends. typeReply first makes the checks that need no key, then passes
 * the entry screen to the ReplyRun method for the target's kind. That method moves the highlight
 * with pressKeys and writes with typeChunks, which both give back a Stop at the first mismatch.
 * One flag, set just before each send, decides whether a stop is reported as failed or
 * interrupted. The named keys sent are Up, Down and Tab; no step presses Enter.
 */
#include "agent/terminal/AgentReplyTyper.h"

#include "agent/terminal/AgentTerminalReply.h"
#include "agent/terminal/TerminalScreenDriver.h"
#include "agent/terminal/TerminalText.h"
#include "agent/terminal/TmuxCommands.h"

#include <optional>
#include <thread>

using namespace AgentTerminalReply;

namespace {

const QString kUp = QStringLiteral("Up");
const QString kDown = QStringLiteral("Down");
const QString kTab = QStringLiteral("Tab");

using ScreenCheck = std::function<bool(const QString&)>;

// The failure of one step, carried out of the nested steps.
struct Stop {
    AgentReplyFailure failure;
};

// One reply: the driver, the pacing and whether anything reached the pane yet.
class ReplyRun {
public:
    // Keeps references only, so the driver, the callback and the pacing must outlive the run.
    ReplyRun(const TerminalScreenDriver& driver, const AgentReplyTyper::IsCurrent& isCurrent,
        const AgentReplyTyper::Pacing& pacing)
        : m_driver(driver)
        , m_isCurrent(isCurrent)
        , m_pacing(pacing)
    {
    }

    // Every stop inside a run should go through here, since only this method knows whether the
    // pane may already have been touched.
    AgentReplyOutcome fail(AgentReplyFailure failure) const
    {
        return m_sentSomething ? AgentReplyOutcome::interrupted(failure) : AgentReplyOutcome::failed(failure);
    }

    static void sleep(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

    // An empty callback means that the reply cannot be cancelled and counts as current.
    bool isCurrent() const { return !m_isCurrent || m_isCurrent(); }

    // The cancellation and pane checks that come before every key.
    std::optional<Stop> guard() const
    {
        if (!isCurrent())
            return Stop { AgentReplyFailure::cardChanged };
        if (auto failure = m_driver.checkPane())
            return Stop { *failure };
        return std::nullopt;
    }

    // Fills stop whenever it returns no screen and leaves it alone otherwise. A pane whose status
    // is missing or inMode is not captured at all.
    std::optional<QString> readScreen(std::optional<Stop>& stop) const
    {
        const auto status = m_driver.paneStatus();
        if (!status || status->inMode) {
            stop = Stop { AgentReplyFailure::unreadable };
            return std::nullopt;
        }
        auto screen = m_driver.captureScreen();
        if (!screen)
            stop = Stop { AgentReplyFailure::unreadable };
        return screen;
    }

    // The checks before a key, then the screen it would land on; stop says why there is none.
    std::optional<QString> guardedScreen(std::optional<Stop>& stop) const
    {
        // An empty result always comes with stop set, which is why callers read stop->failure
        // without testing it.
        stop = guard();
        return stop ? std::nullopt : readScreen(stop);
    }

    // Polls until the predicate accepts a screen. An unreadable pane just uses up an attempt, and
    // cancellation is not looked at here, so callers run guard again before sending.
    std::optional<QString> waitForScreen(const ScreenCheck& predicate) const
    {
        // At least one look is taken even with zero attempts configured. Pauses fall only between
        // looks: 5 attempts make 4 pauses.
        const int attempts = std::max(1, m_pacing.attempts);
        for (int attempt = 0; attempt < attempts; ++attempt) {
            const auto status = m_driver.paneStatus();
            if (status && !status->inMode) {
                const auto screen = m_driver.captureScreen();
                if (screen && predicate(*screen))
                    return screen;
            }
            if (attempt + 1 < attempts)
                sleep(m_pacing.interval);
        }
        return std::nullopt;
    }

    std::optional<Stop> sendKey(const QString& key)
    {
        // Set before the call because a send that reports failure may still have reached the pane.
        m_sentSomething = true;
        if (!m_driver.sendKey(key))
            return Stop { AgentReplyFailure::keyFailed };
        sleep(m_pacing.keyPause);
        return std::nullopt;
    }

    // The screen is checked before each press but not after the last one, so callers follow up
    // with waitForScreen to learn where the highlight ended. Zero times sends nothing and
    // succeeds.
    std::optional<Stop> pressKeys(const QString& key, int times, const ScreenCheck& check)
    {
        for (int press = 0; press < times; ++press) {
            std::optional<Stop> stop;
            const auto screen = guardedScreen(stop);
            if (!screen)
                return stop;
            if (!notInEditorMode(*screen) || !check(*screen))
                return Stop { AgentReplyFailure::unexpectedScreen };
            if (auto failed = sendKey(key))
                return failed;
        }
        return std::nullopt;
    }

    // Types text in pieces, waiting before each piece for the ready check (and the echo of what
    // was typed so far) and after it for its echo.
    std::optional<Stop> typeChunks(const QString& text,
        const std::function<bool(const QString&, const QString&)>& ready,
        const std::function<bool(const QString&, const QString&)>& shows)
    {
        QString typedSoFar;
        for (const QString& piece : AgentReplyTyper::typingChunks(text, 24)) {
            if (auto stop = guard())
                return stop;
            // Nothing has been typed before the first piece, so only the ready check applies then;
            // later pieces also need the earlier ones still visible.
            const auto before = waitForScreen([&](const QString& screen) {
                return notInEditorMode(screen) && ready(screen, typedSoFar)
                    && (typedSoFar.isEmpty() || shows(screen, typedSoFar));
            });
            if (!before)
                return Stop { AgentReplyFailure::notVerified };
            // Checked a second time because the wait above can last many intervals, long enough
            // for the card or the pane to change.
            if (auto stop = guard())
                return stop;
            m_sentSomething = true;
            // tmux reads a semicolon at the end of an argument as a command separator, hence the
            // escape. typedSoFar gets the unescaped piece, since that is what the screen is
            // compared with.
            if (!m_driver.sendText(TmuxCommands::escapeTrailingSemicolon(piece)))
                return Stop { AgentReplyFailure::typeFailed };
            typedSoFar += piece;
            if (!waitForScreen([&](const QString& screen) { return shows(screen, typedSoFar); }))
                return Stop { AgentReplyFailure::notVerified };
        }
        return std::nullopt;
    }

    AgentReplyOutcome done(const QString& entry, AgentKind agent, const QString& text);
    AgentReplyOutcome permission(const QString& entry, const QString& text);
    AgentReplyOutcome question(const QString& entry, AgentKind agent, const QString& text, const QStringList& options);
    // An answer that is none of the options, typed on the question's free line (Claude) or in its notes (Codex),
    // from the menu's last line highlighted.
    AgentReplyOutcome claudeFreeLine(const QString& text, const QStringList& options, const ScreenCheck& verify);
    AgentReplyOutcome codexNotes(
        AgentKind agent, const QString& text, const QStringList& options, const ScreenCheck& verify);
    // Whether the menu on the screen has the line at index highlighted.
    static bool highlightIs(const QString& screen, AgentKind agent, int index);

    // The three references point at typeReply's arguments, and the run is a local there, so they
    // stay valid throughout.
    const TerminalScreenDriver& m_driver;
    const AgentReplyTyper::IsCurrent& m_isCurrent;
    const AgentReplyTyper::Pacing& m_pacing;
    bool m_sentSomething = false;
};

AgentReplyOutcome ReplyRun::done(const QString& entry, AgentKind agent, const QString& text)
{
    // Typing starts only at a visible input prompt; the same test is repeated before each piece.
    if (!showsInputPrompt(entry, agent))
        return fail(AgentReplyFailure::unexpectedScreen);
    if (auto stop = typeChunks(
            text, [agent](const QString& screen, const QString&) { return showsInputPrompt(screen, agent); },
            [](const QString& screen, const QString& typed) { return screenShows(screen, typed); }))
        return fail(stop->failure);
    if (!waitForScreen([&](const QString& screen) { return screenShows(screen, text); }))
        return fail(AgentReplyFailure::notVerified);
    return AgentReplyOutcome::typed(text);
}

// Answers a Claude permission menu by going to its "No" line, opening the field there with Tab and
// typing the reply into it. Codex permissions never get here, as typeReply returns earlier for
// them.
AgentReplyOutcome ReplyRun::permission(const QString& entry, const QString& text)
{
    const auto menu = parseMenu(entry, AgentKind::claude);
    if (menu.size() < 2 || !menu.first().label.startsWith(QStringLiteral("Yes")))
        return fail(AgentReplyFailure::unexpectedScreen);
    const auto highlighted = highlightedLine(entry, AgentKind::claude);
    if (!highlighted)
        return fail(AgentReplyFailure::unexpectedScreen);
    int noIndex = -1;
    // The label must be exactly "No"; a longer label that merely begins with it is not taken.
    for (const auto& line : menu)
        if (line.label == QStringLiteral("No")) {
            noIndex = line.index;
            break;
        }
    if (noIndex < 0)
        return fail(AgentReplyFailure::unexpectedScreen);
    const int count = int(menu.size());
    if (!entry.contains(QStringLiteral("Esc to cancel")))
        return fail(AgentReplyFailure::unexpectedScreen);

    // Counts the Up presses, relying on the menu wrapping from its first line to its last. With 3
    // lines, the highlight on 1 and "No" on 3, (1 - 3) % 3 is -2, and adding 3 gives 1 press. The
    // second modulo turns a full count back into 0 when "No" is already highlighted.
    const int ups = ((highlighted->first - noIndex) % count + count) % count;
    if (auto stop
        = pressKeys(kUp, ups, [count](const QString& screen) { return isClaudePermissionMenu(screen, count); }))
        return fail(stop->failure);
    // Tab acts on the highlighted line, so the move has to be confirmed before it is pressed.
    if (!waitForScreen([=](const QString& screen) { return noLineReady(screen, noIndex, count); }))
        return fail(AgentReplyFailure::notVerified);
    if (auto stop = pressKeys(kTab, 1, [=](const QString& screen) { return noLineReady(screen, noIndex, count); }))
        return fail(stop->failure);
    if (!waitForScreen([=](const QString& screen) { return amendFieldOpen(screen, noIndex, count); }))
        return fail(AgentReplyFailure::notVerified);
    if (auto stop = typeChunks(
            text,
            [=](const QString& screen, const QString& typed) {
                // The first piece needs the field open, and later pieces need it to show exactly
                // the text typed so far.
                return typed.isEmpty() ? amendFieldOpen(screen, noIndex, count)
                                       : amendFieldShows(screen, noIndex, count, typed);
            },
            [=](const QString& screen, const QString& typed) {
                return amendFieldShows(screen, noIndex, count, typed);
            }))
        return fail(stop->failure);
    return AgentReplyOutcome::typed(text);
}

// Moves to the menu's last line as a known starting point, then goes up to the option the reply
// names. A reply that names none is typed as free text instead.
AgentReplyOutcome ReplyRun::question(
    const QString& entry, AgentKind agent, const QString& text, const QStringList& options)
{
    const int n = int(options.size());
    if (n == 0)
        return fail(AgentReplyFailure::unexpectedScreen);
    const auto menu = parseMenu(entry, agent);
    const auto highlighted = highlightedLine(entry, agent);
    if (!highlighted)
        return fail(AgentReplyFailure::unexpectedScreen);
    if (!menuMatchesOptions(menu, options))
        return fail(AgentReplyFailure::unexpectedScreen);
    // This check runs before each arrow key and in the waits, so a menu that no longer matches the
    // card's options stops the run.
    const ScreenCheck verify = agent == AgentKind::claude
        ? ScreenCheck([options](const QString& screen) { return isClaudeQuestionMenu(screen, options); })
        : ScreenCheck([options](const QString& screen) { return isCodexQuestionMenu(screen, options); });
    if (!verify(entry))
        return fail(AgentReplyFailure::unexpectedScreen);
    const int lineCount = int(menu.size());
    const auto lineHighlighted
        = [agent](const QString& screen, int index) { return highlightIs(screen, agent, index); };

    // Presses Down two more times than the distance: with 5 lines and the highlight on 2, 3 + 2 =
    // 5. This counts on the highlight staying on the last line when pressed further; the wait
    // below accepts no other line.
    const int downs = std::max(lineCount - highlighted->first, 0) + 2;
    if (auto stop = pressKeys(kDown, downs, verify))
        return fail(stop->failure);
    if (!waitForScreen([&](const QString& screen) { return verify(screen) && lineHighlighted(screen, lineCount); }))
        return fail(AgentReplyFailure::notVerified);

    const QString spoken = normalizeForMatch(text);
    int chosen = -1;
    // An empty normalised reply is skipped so that it cannot equal an option that also normalises
    // to nothing.
    if (!spoken.isEmpty())
        for (int k = 0; k < n; ++k)
            if (normalizeForMatch(options.at(k)) == spoken) {
                chosen = k;
                break;
            }

    if (chosen >= 0) {
        if (auto stop = pressKeys(kUp, lineCount - (chosen + 1), verify))
            return fail(stop->failure);
        if (!waitForScreen(
                [&](const QString& screen) { return verify(screen) && lineHighlighted(screen, chosen + 1); }))
            return fail(AgentReplyFailure::notVerified);
        // The option is left highlighted and not confirmed, which is why the outcome differs from
        // typed.
        return AgentReplyOutcome::highlighted(options.at(chosen));
    }

    if (agent == AgentKind::claude)
        return claudeFreeLine(text, options, verify);
    return codexNotes(agent, text, options, verify);
}

// The index counts from 1; a screen without a highlighted line gives false.
bool ReplyRun::highlightIs(const QString& screen, AgentKind agent, int index)
{
    const auto line = highlightedLine(screen, agent);
    return line && line->first == index;
}

AgentReplyOutcome ReplyRun::claudeFreeLine(const QString& text, const QStringList& options, const ScreenCheck& verify)
{
    const int n = int(options.size());
    const int freeIndex = n + 1;
    std::optional<Stop> stop;
    const auto screen = guardedScreen(stop);
    if (!screen)
        return fail(stop->failure);
    // The screen is read afresh, and the highlight must still be on line n + 2, or the Up would
    // land on a different line.
    if (!notInEditorMode(*screen) || !verify(*screen) || !highlightIs(*screen, AgentKind::claude, n + 2))
        return fail(AgentReplyFailure::unexpectedScreen);
    if (auto failed = sendKey(kUp))
        return fail(failed->failure);
    const auto ready = waitForScreen([&](const QString& s) { return claudeFreeLineReady(s, options, freeIndex); });
    if (!ready)
        return fail(AgentReplyFailure::notVerified);
    const auto line = highlightedLine(*ready, AgentKind::claude);
    if (!line)
        return fail(AgentReplyFailure::notVerified);
    // The "Type something" placeholder means that the line is still empty. With other text there,
    // a leading blank keeps the reply apart from it.
    const QString prefix = line->second.startsWith(QStringLiteral("Type something")) ? QString() : QStringLiteral(" ");
    if (auto failed = typeChunks(
            prefix + text, [&](const QString& s, const QString&) { return claudeFreeLineReady(s, options, freeIndex); },
            [&](const QString& s, const QString& typed) { return claudeFreeLineShows(s, freeIndex, typed); }))
        return fail(failed->failure);
    // Looks for the text without the prefix, as the blank only separates and is not part of the
    // reply.
    if (!waitForScreen(
            [&](const QString& s) { return claudeFreeLineReady(s, options, freeIndex) && screenShows(s, text); }))
        return fail(AgentReplyFailure::notVerified);
    return AgentReplyOutcome::typed(text);
}

AgentReplyOutcome ReplyRun::codexNotes(
    AgentKind agent, const QString& text, const QStringList& options, const ScreenCheck& verify)
{
    const int n = int(options.size());
    const int freeIndex = n + 1;
    QString prefix;
    const auto first = m_driver.captureScreen();
    // When the notes are already open, the screen offers Tab as the key that clears them. Pressing
    // it would lose what they hold, so this branch skips Tab and only adds a separating blank.
    if (first && verify(*first) && highlightIs(*first, agent, n + 1)
        && first->contains(QStringLiteral("tab or esc to clear notes"))) {
        prefix = QStringLiteral(" ");
    } else {
        std::optional<Stop> stop;
        const auto screen = guardedScreen(stop);
        if (!screen)
            return fail(stop->failure);
        // Any mention of clearing notes at this point means that they opened in the meantime, and
        // Tab would then clear instead of open.
        if (!notInEditorMode(*screen) || !verify(*screen) || !highlightIs(*screen, agent, n + 1)
            || screen->contains(QStringLiteral("clear notes")))
            return fail(AgentReplyFailure::unexpectedScreen);
        if (auto failed = sendKey(kTab))
            return fail(failed->failure);
        if (!waitForScreen([&](const QString& s) { return codexNotesReady(s, options, freeIndex); }))
            return fail(AgentReplyFailure::notVerified);
    }
    if (auto failed = typeChunks(
            prefix + text, [&](const QString& s, const QString&) { return codexNotesReady(s, options, freeIndex); },
            [&](const QString& s, const QString& typed) {
                // Seeing the text is not enough: the notes field must also still be ready, so an
                // echo elsewhere on a changed screen does not count.
                return codexNotesReady(s, options, freeIndex) && screenShows(s, typed);
            }))
        return fail(failed->failure);
    if (!waitForScreen(
            [&](const QString& s) { return codexNotesReady(s, options, freeIndex) && screenShows(s, text); }))
        return fail(AgentReplyFailure::notVerified);
    return AgentReplyOutcome::typed(text);
}

} // namespace

QStringList AgentReplyTyper::typingChunks(const QString& text, int size)
{
    // Cutting between graphemes keeps an accented letter or a joined emoji from being split over
    // two sends. The size must be positive, since the loop advances by it.
    const QStringList characters = graphemes(text);
    QStringList pieces;
    for (qsizetype start = 0; start < characters.size(); start += size)
        pieces << characters.mid(start, size).join(QString());
    // A last piece of one character joins the one before it: 49 characters at size 24 give 24 and
    // 25 instead of 24, 24 and 1.
    if (pieces.size() >= 2 && characters.size() % size == 1) {
        pieces[pieces.size() - 2] += pieces.last();
        pieces.removeLast();
    }
    return pieces;
}

AgentReplyOutcome AgentReplyTyper::typeReply(const AgentReplyTarget& target, AgentKind agent, const QString& rawText,
    const TerminalScreenDriver& driver, const IsCurrent& isCurrent, const Pacing& pacing)
{
    // Decided before the text is examined, so even an empty reply to a Codex permission gives this
    // outcome.
    if (agent == AgentKind::codex && target.kind == AgentReplyTarget::Kind::permission)
        return AgentReplyOutcome::codexPermission();
    const QString text = sanitizeTerminalText(rawText, target.kind == AgentReplyTarget::Kind::done);
    if (text.isEmpty())
        return AgentReplyOutcome::failed(AgentReplyFailure::emptyText);
    // Counts graphemes, so a single letter with a combining accent is still too short.
    if (graphemes(text).size() < 2)
        return AgentReplyOutcome::failed(AgentReplyFailure::tooShort);

    ReplyRun run(driver, isCurrent, pacing);
    // Nothing has been sent yet, so every stop from here to the switch is reported as failed, not
    // interrupted.
    if (!run.isCurrent())
        return run.fail(AgentReplyFailure::cardChanged);
    if (auto failure = driver.checkPane())
        return run.fail(*failure);
    if (!driver.agentRunning(agent))
        return run.fail(AgentReplyFailure::notAgent);
    // This one capture is what the chosen method parses to plan its moves; later steps read the
    // screen again before they act.
    const auto entry = driver.captureScreen();
    if (!entry)
        return run.fail(AgentReplyFailure::unreadable);
    if (!notInEditorMode(*entry))
        return run.fail(AgentReplyFailure::unexpectedScreen);

    switch (target.kind) {
    case AgentReplyTarget::Kind::done:
        return run.done(*entry, agent, text);
    case AgentReplyTarget::Kind::permission:
        return run.permission(*entry, text);
    case AgentReplyTarget::Kind::question:
        return run.question(*entry, agent, text, target.options);
    }
    return run.fail(AgentReplyFailure::unexpectedScreen);
}
