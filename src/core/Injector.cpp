/*
 * Delivers text to the application in front, by synthetic typing or by clipboard and paste keys.
 * Typing first checks for a password field, a changed application or one of our own windows, then
 * posts within a TypingRun; a Block tells the caller why it was refused or cut short. Both ways
 * take their facilities through facilities(), so a Hold can redirect them to another injector. The
 * run lock and the typing depth are shared by the whole process, not kept per injector.
 */
#include "core/Injector.h"

#include "core/AppContext.h"
#include "core/DictationSettings.h"
#include "platform/Accessibility.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/FrontmostApplication.h"
#include "platform/KeyNames.h"
#include "platform/KeyTable.h"
#include "platform/Log.h"
#include "platform/SyntheticTyper.h"

#include <QCoreApplication>

#include <mutex>
#include <thread>
#include <utility>

namespace {
// Guards only g_typingDepth and is held briefly. It is apart from runLock so that isTyping() does
// not wait for a whole typing to finish.
std::mutex& typingLock()
{
    static std::mutex m;
    return m;
}
int g_typingDepth = 0; // nested runs (a key stroke inside a typing) keep the flag up

// Held for a whole posting run so that two typings never interleave their characters.
std::recursive_mutex& runLock()
{
    // Recursive because a key stroke inside a typing opens a second TypingRun on the same thread,
    // which would deadlock on a plain mutex.
    static std::recursive_mutex m;
    return m;
}

constexpr quint32 kMacKeyV = 9;

// Lets the rest of the class use its facilities without null checks.
template <class T> std::shared_ptr<T> orNull(std::shared_ptr<T> facility)
{
    return facility ? std::move(facility) : T::makeNull();
}
} // namespace

// The initialisers follow the field order of Facilities. Clipboard and selection have the same
// type, so swapping them would still compile.
Injector::Injector(Facilities facilities)
    : m_facilities { orNull(std::move(facilities.accessibility)), orNull(std::move(facilities.frontmost)),
        orNull(std::move(facilities.typer)), orNull(std::move(facilities.clipboard)),
        orNull(std::move(facilities.selection)) }
{
}

Injector::Facilities Injector::facilities() const
{
    std::lock_guard lock(m_standInLock);
    return m_standIn ? m_standIn->facilities() : m_facilities;
}

std::unique_ptr<Injector::Hold> Injector::holdBackThrough(std::shared_ptr<const Injector> standIn)
{
    std::lock_guard lock(m_standInLock);
    std::shared_ptr<const Injector> previous = std::exchange(m_standIn, std::move(standIn));
    return std::unique_ptr<Hold>(new Hold(*this, std::move(previous)));
}

// Keeps a reference, so the injector must outlive its holds.
Injector::Hold::Hold(Injector& injector, std::shared_ptr<const Injector> previous)
    : m_injector(injector)
    , m_previous(std::move(previous))
{
}

Injector::Hold::~Hold()
{
    std::lock_guard lock(m_injector.m_standInLock);
    m_injector.m_standIn = std::move(m_previous);
}

bool Injector::Block::operator==(const Block& other) const
{
    if (kind != other.kind)
        return false;
    if (kind == Kind::appChanged)
        return expected == other.expected && frontmost == other.frontmost;
    return true;
}

QString Injector::Block::description() const
{
    switch (kind) {
    case Kind::appChanged:
        return QStringLiteral("appChanged(expected: %1, frontmost: %2)")
            .arg(expected.value_or(QStringLiteral("nil")), frontmost.value_or(QStringLiteral("nil")));
    case Kind::secureInput:
        return QStringLiteral("secureInput");
    case Kind::cannotType:
        // The counts appear only if part of the text went out: 3 of 10 gives "3 di 10 caratteri
        // scritti" after the reason.
        if (charactersSent > 0)
            return QStringLiteral("cannotType(%1, %2 di %3 caratteri scritti)")
                .arg(reason)
                .arg(charactersSent)
                .arg(charactersTotal);
        return QStringLiteral("cannotType(%1)").arg(reason);
    }
    return {};
}

Injector::Block Injector::Block::appChanged(std::optional<QString> expected, std::optional<QString> frontmost)
{
    return Block { Kind::appChanged, std::move(expected), std::move(frontmost), {}, 0, 0, false };
}

Injector::Block Injector::Block::secureInput()
{
    return Block { Kind::secureInput, std::nullopt, std::nullopt, {}, 0, 0, false };
}

Injector::Block Injector::Block::cannotType(QString reason, qsizetype sent, qsizetype total, bool focusMoved)
{
    return Block { Kind::cannotType, std::nullopt, std::nullopt, std::move(reason), sent, total, focusMoved };
}

// Absent and unknown values get the shortest pause. For 100 characters the pauses add up to 1.2 s
// for "natural", 0.35 s for "fast" and 0.1 s otherwise.
std::chrono::microseconds Injector::pauseForTypingSpeed(const std::optional<QString>& speed)
{
    if (speed == QStringLiteral("natural"))
        return std::chrono::microseconds(12000);
    if (speed == QStringLiteral("fast"))
        return std::chrono::microseconds(3500);
    return std::chrono::microseconds(1000);
}

// The password check goes first and refuses whatever the identities are. A mismatch needs both
// identifiers: expected "a" with an unknown frontmost is let through, "a" with "b" gives
// appChanged.
std::optional<Injector::Block> Injector::decideInjectionBlock(
    bool secure, const std::optional<QString>& expected, const std::optional<QString>& frontmost)
{
    if (secure)
        return Block::secureInput();
    if (!expected || !frontmost)
        return std::nullopt;
    if (*expected != *frontmost)
        return Block::appChanged(expected, frontmost);
    return std::nullopt;
}

std::optional<Injector::Block> Injector::injectionBlock(const std::optional<QString>& expected) const
{
    return injectionBlock(expected, nullptr);
}

std::optional<Injector::Block> Injector::injectionBlock(
    const std::optional<QString>& expected, bool* ownWindowChosen) const
{
    const Facilities f = facilities();
    const auto focused = f.accessibility->focusedElement();
    const bool secure = focused && focused->isPassword;
    std::optional<QString> frontmost;
    const auto app = f.frontmost->frontmost();
    // An empty identifier is treated as unknown; kept as a value, it would count as a different
    // application.
    if (app && !app->appId.isEmpty())
        frontmost = app->appId;
    if (auto block = decideInjectionBlock(secure, expected, frontmost))
        return block;
    // Text meant for another application must not land in a window of ours that came to the front (the main
    // window brought up meanwhile); one the user dictated into takes it.
    const bool ours = app && app->pid != 0 && app->pid == QCoreApplication::applicationPid();
    // With no expected application, a window of ours is never the chosen one and is refused below.
    const bool chosen = ours && expected && frontmost && *expected == *frontmost;
    // Not written when an earlier block returns, so the caller sets its own starting value.
    if (ownWindowChosen)
        *ownWindowChosen = chosen;
    if (ours && !chosen)
        return Block::cannotType(QStringLiteral("il focus è su una finestra di questo programma"));
    return std::nullopt;
}

std::optional<Injector::Block> Injector::typeText(
    const QString& text, const std::optional<QString>& expected, bool newlineAsShiftReturn) const
{
    bool ownWindowChosen = false;
    if (auto block = injectionBlock(expected, &ownWindowChosen))
        return block;
    // The speed is read from the standard store for each text, so a change applies from the next
    // one.
    return typeUnicode(
        text, pauseForTypingSpeed(DictationSettings::typingSpeed()), newlineAsShiftReturn, ownWindowChosen);
}

std::optional<Injector::Block> Injector::typeUnicode(
    const QString& text, std::chrono::microseconds pause, bool newlineAsShiftReturn, bool ownWindowsChosen) const
{
    // This copy keeps the same typer for the whole run, even if a hold changes meanwhile.
    const auto typer = facilities().typer;
    if (!typer->isAvailable())
        return Block::cannotType(typer->unavailableReason());
    SyntheticTyper::Result result;
    {
        // The inner scope ends the run before the result is handled, so the lock is free and the
        // flag lowered by the time the log is written.
        TypingRun run;
        SyntheticTyper::Options options;
        options.newlineAsShiftReturn = newlineAsShiftReturn;
        options.pause = pause;
        options.ownWindowsChosen = ownWindowsChosen;
        result = typer->typeText(text, options);
    }
    if (result.complete())
        return std::nullopt;
    qv::log(QStringLiteral("injector: scrittura incompleta (%1 di %2 caratteri): %3")
                .arg(result.graphemesSent)
                .arg(result.graphemesTotal)
                .arg(result.error));
    return Block::cannotType(
        result.error, result.graphemesSent, result.graphemesTotal, result.stop == SyntheticTyper::Stop::focusMoved);
}

bool Injector::postKeyStroke(quint32 macKeyCode, quint32 carbonModifiers) const
{
    const auto typer = facilities().typer;
    TypingRun run;
    return typer->postKeyStroke(macKeyCode, carbonModifiers);
}

quint32 Injector::pasteModifiers(const std::optional<QString>& targetAppId)
{
    return AppContext::isTerminal(targetAppId) ? (KeyTable::carbonControl | KeyTable::carbonShift)
                                               : KeyTable::carbonControl;
}

// Derived from pasteModifiers, so the keys named to the user are the ones pasteText posts.
QString Injector::pasteKeyLabel(const std::optional<QString>& targetAppId)
{
    return KeyNames::shortcut(pasteModifiers(targetAppId), QStringLiteral("V"));
}

bool Injector::pasteText(const QString& text, const std::optional<QString>& targetAppId, Scheduler& scheduler) const
{
    const auto clipboard = facilities().clipboard;
    // Must come before setText, or the snapshot would hold our own text.
    const auto saved = clipboard->snapshot();
    const auto token = clipboard->setText(text);
    if (!token) {
        qv::log(QStringLiteral("injector: incolla impossibile, appunti non scrivibili"));
        return false;
    }
    // Blocks the calling thread, leaving 50 ms between the clipboard change and the paste keys.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const bool posted = postKeyStroke(kMacKeyV, pasteModifiers(targetAppId));
    if (!saved) // unreadable before: nothing to put back, the pasted text stays
        return posted;
    // Scheduled even when the key stroke failed, so the old contents return either way. The task
    // holds the clipboard itself and not this injector, which may be gone by then. If the token
    // was 7 and the count is now 8, something else was copied and is left alone.
    scheduler.schedule(std::chrono::milliseconds(2500), [clipboard, snapshot = *saved, count = *token] {
        if (clipboard->changeCount() == count)
            clipboard->restore(snapshot);
    });
    return posted;
}

void Injector::setClipboard(const QString& text) const
{
    facilities().clipboard->setText(text);
}

bool Injector::isTyping()
{
    std::lock_guard lock(typingLock());
    return g_typingDepth > 0;
}

Injector::TypingRun::TypingRun()
{
    // The run lock comes first, so the depth rises only once this thread has its turn. A nested
    // run takes the depth from 1 to 2 and back, and the flag stays up until the outer one ends.
    runLock().lock();
    std::lock_guard lock(typingLock());
    ++g_typingDepth;
}

Injector::TypingRun::~TypingRun()
{
    {
        // The depth drops before the run lock is released, in the reverse order of the
        // constructor. A run must end on the thread that began it, as the mutex belongs to that
        // thread.
        std::lock_guard lock(typingLock());
        --g_typingDepth;
    }
    runLock().unlock();
}
