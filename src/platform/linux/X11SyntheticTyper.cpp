#include "platform/linux/X11SyntheticTyper.h"

#include "platform/KeyTable.h"
#include "platform/KeyboardFocusWatch.h"
#include "platform/Log.h"
#include "platform/SyntheticInput.h"
#include "platform/Text.h"
#include "platform/TypingPace.h"
#include "platform/linux/LinuxFacilities.h"
#include "platform/linux/X11EventLoop.h"
#include "platform/linux/X11KeyboardDevices.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>

using namespace std::chrono_literals;

namespace {
const QString kMapChanged = QStringLiteral("la mappa della tastiera è cambiata durante la scrittura");
const QString kConnectionLost = QStringLiteral("connessione X persa durante la scrittura");
// The keys of about this much typing time go out in one burst.
constexpr std::chrono::microseconds kBurstSlice = 10ms;

void fail(SyntheticTyper::Result& result, SyntheticTyper::Stop stop, const QString& error)
{
    result.stop = stop;
    result.error = error;
}
} // namespace

X11SyntheticTyper::X11SyntheticTyper(Display* display)
    : m_display(display)
    , m_device(X11KeyboardDevices::xtestKeyboard(display, m_lost))
    , m_coreKeyboard(XkbUseCoreKbd)
    , m_proof(display, m_lost, [this](const XEvent& event) { noteEvent(event); })
    , m_keyboard(display, m_lost)
    , m_receivers(display)
    , m_xwayland(X11KeyboardDevices::isXWayland(display))
{
    takeServerMap(readServerMap(m_device));
    listenForMapChanges();
    X11EventLoop::watchConnection(m_display, &m_lost);
    m_restorer = std::thread([this] { restoreLoop(); });
}

X11SyntheticTyper::~X11SyntheticTyper()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_restorer.join();
    if (!m_lost) { // Xlib must not be called again on a lost connection
        // Destroyed right after typing: the client may not have read the last keys yet. The keys go back
        // even when it never shows it did: a later typer finds no spare keycode in a map left full.
        readersCaughtUp();
        restoreSpare();
        XCloseDisplay(m_display);
    }
    if (m_xkb)
        XkbFreeKeyboard(m_xkb, 0, True);
}

QString X11SyntheticTyper::unavailableReason() const
{
    return m_lost ? QStringLiteral("connessione al display X persa") : QString();
}

SyntheticTyper::Result X11SyntheticTyper::typeText(const QString& text, const Options& options)
{
    std::unique_lock lock(m_mutex);
    Result result;
    const QStringList graphemes = Text::graphemes(text);
    result.graphemesTotal = graphemes.size();
    if (m_lost) {
        fail(result, Stop::failed, unavailableReason());
        return result;
    }
    if (graphemes.isEmpty() || !readyForFirstKey(options, result))
        return result;
    SyntheticInput::PostingScope posting;
    if (const QString failure = settleMap(); !failure.isEmpty()) {
        fail(result, Stop::failed, failure);
        return result;
    }
    sendBursts(graphemes, options, result);
    confirmTyped(graphemes.size(), result);
    m_proof.stopAsking();
    typingEnded(lock);
    return result;
}

// Whether a first key may go out; else the result says why not.
bool X11SyntheticTyper::readyForFirstKey(const Options& options, Result& result)
{
    // Keys the user holds (the shortcut of this dictation still going up, or of the next one, already
    // pressed) would mix into the typed text: the typing waits until every key is up, and never lets
    // a key go on the user's behalf, which would break the shortcut being held.
    if (const QString failure = m_keyboard.waitWhileKeysHeld(options.keysHeldTimeout); !failure.isEmpty()) {
        fail(result, Stop::failed, failure);
        return false;
    }
    if (!findReceiver(options.ownWindowsChosen)) {
        fail(result, Stop::noReceiver, m_receiver.refusal);
        return false;
    }
    return true;
}

// Keys sent with no application's window in focus reach nobody, and must never count as typed nor posted: false,
// logged, when none would get them (`m_receiver.refusal` says why).
bool X11SyntheticTyper::findReceiver(bool ownWindowsChosen)
{
    m_receiver = m_receivers.find(ownWindowsChosen);
    if (m_receiver.client == None) {
        qv::log(QStringLiteral("scrittura sintetica: nessun destinatario (%1), nessun tasto inviato")
                    .arg(m_receiver.refusal));
        return false;
    }
    m_target = m_receiver.client;
    return true;
}

// The graphemes in bursts, each after the checks that hold for all of it, until the last or the first failure.
void X11SyntheticTyper::sendBursts(const QStringList& graphemes, const Options& options, Result& result)
{
    m_mapEventsSeen = m_mapEvents;
    m_pressed.reset();
    m_questions.clear();
    m_askAfterBursts = m_proof.startAsking(m_target);
    m_sent = m_read = m_readBeforeChange = 0;
    m_changeUnchecked = false;
    const qsizetype burst = burstLength(options.pause);
    qsizetype next = 0;
    qsizetype mappedUntil = 0; // the graphemes before it have every character on a key
    TypingPace pace(TypingPace::Clock::now(), kBurstSlice);
    while (next < graphemes.size()) {
        if (next == mappedUntil) {
            const Next mapped = mapAhead(graphemes, next, mappedUntil, result);
            if (mapped == Next::stop)
                return;
            if (mapped == Next::again)
                continue;
        }
        const Next checked = checkBeforeBurst(next, graphemes.size(), mappedUntil, options, result);
        if (checked == Next::stop)
            return;
        if (checked == Next::again)
            continue;
        const qsizetype first = next;
        if (!sendBurst(graphemes, next, std::min(next + burst, mappedUntil), options)) {
            fail(result, Stop::failed, kConnectionLost);
            return;
        }
        if (options.pause.count() > 0)
            std::this_thread::sleep_until(pace.pauseEnd(options.pause * (next - first), TypingPace::Clock::now()));
    }
}

// Writes the spare keys for as many graphemes from `next` on as their missing characters fit on together.
X11SyntheticTyper::Next X11SyntheticTyper::mapAhead(
    const QStringList& graphemes, qsizetype next, qsizetype& mappedUntil, Result& result)
{
    std::vector<KeySym> batch;
    const qsizetype end = fittingOnSpareKeys(graphemes, next, batch);
    if (end == next) {
        fail(result, Stop::failed,
            m_slots.empty() ? QStringLiteral("nessun keycode libero per la scrittura sintetica")
                            : QStringLiteral("carattere troppo complesso per la tastiera virtuale"));
        return Next::stop;
    }
    const Assigned assigned = assignSpare(batch);
    if (assigned == Assigned::narrowed)
        return Next::again; // the same graphemes again, on fewer slots
    if (assigned != Assigned::yes) {
        result.graphemesSent = next;
        fail(result, Stop::failed,
            assigned == Assigned::unread
                ? QStringLiteral("la finestra non mostra di aver letto i tasti: scrittura interrotta")
                : QStringLiteral("il server non prende i caratteri sui tasti liberi"));
        return Next::stop;
    }
    mappedUntil = end;
    return Next::goOn;
}

// Grabs the server for the next burst once no key is held, the map still stands and the keys still reach the
// receiver; goes on with the server grabbed.
X11SyntheticTyper::Next X11SyntheticTyper::checkBeforeBurst(
    qsizetype next, qsizetype total, qsizetype& mappedUntil, const Options& options, Result& result)
{
    // One burst under one server grab: no other client's key (a remote-control tool, a test's xdotool),
    // focus change or keyboard map can come between the checks and the burst's events.
    // The user's keys mix into synthetic ones (Alt turns letters into shortcuts, Shift changes their case).
    // The keys down, the focus and the user's locks come in one answer of the server.
    unsigned long focus = None;
    QString failure = m_keyboard.grabServerWithNoKeyDown(options.keysHeldTimeout, m_wide, focus);
    if (failure.isEmpty() && X11EventLoop::takeLastError() != 0)
        failure = kConnectionLost;
    if (!m_lost) // the grab's round trips came back: the server has every key sent before
        result.graphemesSent = next;
    if (!failure.isEmpty()) {
        m_keyboard.ungrabServer();
        fail(result, Stop::failed, failure);
        return Next::stop;
    }
    if (const Next followed = followReplacedMap(next, mappedUntil, result); followed != Next::goOn)
        return followed;
    if (!m_receivers.stillReaches(m_receiver, focus, options.ownWindowsChosen)) {
        m_keyboard.ungrabServer();
        qv::log(QStringLiteral("scrittura sintetica: il focus è passato a un'altra finestra dopo %1 di %2 "
                               "caratteri; nessuno le è stato inviato")
                    .arg(next)
                    .arg(total));
        KeyboardFocusWatch::stopAtMove(result);
        return Next::stop;
    }
    return Next::goOn;
}

// Another client gave the keyboard a new map since the last burst (XWayland's compositor does when the focus
// moves, a layout switcher at any time): the spare keys written before are not in it. The typing goes on with the
// spare keys written again, unless a key already sent may read otherwise in it.
X11SyntheticTyper::Next X11SyntheticTyper::followReplacedMap(qsizetype next, qsizetype& mappedUntil, Result& result)
{
    const auto replaced = replacedMap();
    if (!replaced)
        return Next::goOn;
    m_keyboard.ungrabServer();
    // Keys the window showed it read before the change read right; the others may read otherwise in the new map.
    if (m_readBeforeChange < next && readOtherwiseIn(*replaced)) {
        qv::log(QStringLiteral("scrittura sintetica: la mappa della tastiera è stata sostituita durante la "
                               "scrittura; %1 di %2 caratteri letti prima, il resto non si conta")
                    .arg(m_readBeforeChange)
                    .arg(next));
        fail(result, Stop::failed, kMapChanged);
        result.graphemesSent = m_readBeforeChange;
        return Next::stop;
    }
    qv::log(QStringLiteral("scrittura sintetica: la mappa della tastiera è stata sostituita durante "
                           "la scrittura, i tasti liberi si riscrivono"));
    if (const QString settled = settleMap(); !settled.isEmpty()) {
        fail(result, Stop::failed, settled);
        return Next::stop;
    }
    m_mapEventsSeen = m_mapEvents;
    m_changeUnchecked = false;
    noteRead(next); // every key sent reads the same in the new map
    mappedUntil = next; // the characters ahead again, on the spare keys of the new map
    return Next::again;
}

// Posts the graphemes from `next` to `end` under the grab taken for them (which noted the user's locks), and lets it
// go; false when the connection went away (`next` is then where it stopped).
bool X11SyntheticTyper::sendBurst(const QStringList& graphemes, qsizetype& next, qsizetype end, const Options& options)
{
    bool sent = true;
    for (; sent && next < end; ++next)
        sent = sendGrapheme(graphemes[next], options);
    m_keyboard.lockTo(m_keyboard.userLocks(), m_wide);
    if (sent && m_askAfterBursts)
        if (const unsigned long serial = m_proof.ask(); serial != 0)
            m_questions.push_back({ serial, next });
    m_keyboard.ungrabServer();
    m_sent = next;
    return sent;
}

// The window showed it read the first `graphemes`: with the map they were sent with, unless a change of the map
// came before and is not yet looked at.
void X11SyntheticTyper::noteRead(qsizetype graphemes)
{
    m_read = std::max(m_read, graphemes);
    if (!m_changeUnchecked)
        m_readBeforeChange = m_read;
}

// A grapheme counts as sent only once the server has it, and as typed only while the map it was typed
// with still stands, or reads every key sent the same: a map another client changed meanwhile (XWayland's)
// may have made the windows read the keys as other characters, and the whole text goes to the clipboard.
void X11SyntheticTyper::confirmTyped(qsizetype total, Result& result)
{
    if (result.error.isEmpty() && !m_lost) {
        XSync(m_display, False);
        const bool lost = X11EventLoop::takeLastError() != 0 || m_lost;
        const auto replaced = lost ? std::nullopt : replacedMap();
        if (lost) {
            fail(result, Stop::failed, kConnectionLost);
        } else if (replaced && m_readBeforeChange < total && readOtherwiseIn(*replaced)) {
            fail(result, Stop::failed, kMapChanged);
            result.graphemesSent = m_readBeforeChange;
        } else {
            result.graphemesSent = total;
        }
    }
    m_questions.clear();
}

// The spare keys go back a little after the last typing.
void X11SyntheticTyper::typingEnded(std::unique_lock<std::mutex>& lock)
{
    m_lastTyping = std::chrono::steady_clock::now();
    m_restorePending = true;
    lock.unlock();
    m_wake.notify_all();
}

bool X11SyntheticTyper::postKeyStroke(quint32 macKeyCode, quint32 carbonModifiers)
{
    std::unique_lock lock(m_mutex);
    const auto keysym = KeyTable::keysymForMacKeyCode(macKeyCode);
    if (!keysym)
        return false;
    if (!m_keyboard.waitWhileKeysHeld(Options {}.keysHeldTimeout).isEmpty())
        return false;
    // A key stroke carries no choice of the user's: a window of this program takes it, a window of nobody does not.
    if (!findReceiver(true))
        return false;
    SyntheticInput::PostingScope posting;
    if (!settleMap().isEmpty())
        return false;
    const quint32 x11 = KeyTable::x11ModifiersForCarbon(carbonModifiers);
    std::vector<KeyCode> mods;
    for (const quint32 modifier : KeyTable::modifierKeysymsForCarbon(carbonModifiers))
        mods.push_back(codeOf(KeySym(modifier)));
    KeyCode code = codeOf(KeySym(*keysym));
    bool shift = false;
    Locks locks;
    if (code == 0 || isSpareCode(code)) {
        Assigned assigned = assignSpare({ KeySym(*keysym) });
        if (assigned == Assigned::narrowed)
            assigned = assignSpare({ KeySym(*keysym) });
        if (assigned != Assigned::yes)
            return false;
        Slot* slot = slotFor(KeySym(*keysym));
        code = slot ? slot->code : 0;
        shift = slot && !m_wide && slot->level == 1;
        if (slot) {
            markUnread(*slot);
            locks = locksOf(*slot);
        }
    }
    if (code == 0)
        return false;
    m_keyboard.readUserLocks(m_wide);
    m_keyboard.lockTo(locks, m_wide);
    for (const KeyCode m : mods)
        XTestFakeKeyEvent(m_display, m, True, CurrentTime);
    press(code, shift && !(x11 & KeyTable::x11Shift));
    for (auto it = mods.rbegin(); it != mods.rend(); ++it)
        XTestFakeKeyEvent(m_display, *it, False, CurrentTime);
    m_keyboard.lockTo(m_keyboard.userLocks(), m_wide);
    XSync(m_display, False);
    drainEvents();
    typingEnded(lock);
    return X11EventLoop::takeLastError() == 0 && !m_lost;
}

// Graphemes sent under one server grab: as many as the pace allows in about 10 ms, the pause after each taken
// after the burst, so that neither the checks nor the grab come once per grapheme.
qsizetype X11SyntheticTyper::burstLength(std::chrono::microseconds pause)
{
    return pause.count() <= 0 ? 32 : std::clamp<qsizetype>(kBurstSlice / pause, 1, 32);
}

void X11SyntheticTyper::drainEvents()
{
    while (!m_lost && XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        noteEvent(event);
    }
}

namespace LinuxFacilities {

std::shared_ptr<SyntheticTyper> makeX11SyntheticTyper(const QString& display, QString* error)
{
    Display* d = X11EventLoop::openDisplay(display, error);
    if (!d)
        return nullptr;
    int event = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(d, &event, &errorBase, &major, &minor)) {
        XCloseDisplay(d);
        if (error)
            *error = QStringLiteral("estensione XTEST assente");
        return nullptr;
    }
    return std::make_shared<X11SyntheticTyper>(d);
}

} // namespace LinuxFacilities
