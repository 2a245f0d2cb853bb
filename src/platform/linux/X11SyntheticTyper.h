#pragma once

#include "platform/SyntheticTyper.h"
#include "platform/linux/X11KeyReceiver.h"
#include "platform/linux/X11KeyboardMap.h"
#include "platform/linux/X11KeyboardState.h"
#include "platform/linux/X11ReadProof.h"

#include <QStringList>

#include <atomic>
#include <bitset>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

typedef struct _XDisplay Display;
typedef union _XEvent XEvent;
struct _XkbDesc;

// Types through XTest. Characters that the keyboard map already has go out on their own keys (with
// Shift for the second level); the others travel on spare keycodes (keycodes without any keysym).
// Every client (the window manager too) re-reads the whole map at each change of it, so the spare keys
// change as seldom as they can: with XKB each spare keycode carries 16 characters (4 groups of 4
// levels, a level chosen by Shift and Mod5), and the key is read as one of them through the
// group and modifiers locked just for its press and unlocked after it. Those are keyboard state, not map:
// no client re-reads anything. All the characters of a typing are written in one request before the
// first key, and given back in one a little after the typing ends: a dictation changes the map twice.
// Only a text with more distinct characters than the slots (about 300 on a usual keyboard) reuses
// slots, the least recently used first, one request per batch. Without XKB, under XWayland, or where the server
// refuses the wide keys, two characters per keycode (plain and Shift), one request per batch.
// The keys go out in short bursts, each under one server grab after the checks that hold for all of it: no key
// held by the user (the typing pauses meanwhile), the keyboard map still the one typed with, and the focus still
// in the window that got the first key (X11KeyReceiver), else the typing stops before the burst.
// Clients translate a key with the keyboard map they fetch when they get to it, which can be well
// after it was sent (a busy client) and after the map changed again: a slot used since the window
// last showed it had read its keys is never given a new character until it shows that again (X11ReadProof).
// A window that gives no such proof stops the typing there, reported as incomplete; the keys already sent keep
// their characters until it catches up.
// The windows read the keys with the map the core keyboard has, which other clients change too (XWayland
// gives it the compositor's map when the focus moves between native and X windows). After such a change the
// typer tells every client its map again before the first key. One seen before a burst (a look at the events read,
// the map itself read only after a notice of a change) has the spare keys written again, and the typing goes on
// unless a key the window had not shown it read before the change may read otherwise in the new map: then the typing
// stops, and only what the window showed it read before counts (the window is asked after each burst, by a ping or,
// where its client takes none, by a repaint of a spot of it).
//
// The typing and its checks are in X11SyntheticTyper.cpp, which keys type a grapheme in X11SyntheticTyperKeys.cpp,
// the spare keys' writing and restoring in X11SyntheticTyperSpareKeys.cpp, the following of other clients' map
// changes in X11SyntheticTyperMapChanges.cpp.
class X11SyntheticTyper final : public SyntheticTyper {
public:
    // Takes the display over (closes it at the end).
    explicit X11SyntheticTyper(Display* display);
    ~X11SyntheticTyper() override;
    X11SyntheticTyper(const X11SyntheticTyper&) = delete;
    X11SyntheticTyper& operator=(const X11SyntheticTyper&) = delete;

    bool isAvailable() const override { return !m_lost; }
    QString unavailableReason() const override;
    Result typeText(const QString& text, const Options& options) override;
    bool postKeyStroke(quint32 macKeyCode, quint32 carbonModifiers) override;

private:
    // Xlib's types, whose header only the .cpp files include.
    using KeySym = unsigned long;
    using KeyCode = unsigned char;
    using Window = unsigned long;
    using Locks = X11KeyboardState::Locks;

    struct Slot {
        KeyCode code;
        int group; // always 0 on a narrow key
        int level; // on a narrow key 0 plain, 1 with Shift; on a wide one the bits of the level modifiers
        KeySym sym;
        KeySym written; // what the server has
        quint64 lastUse; // order of use, for the least recently used
        bool unread; // pressed since the windows last showed they had read their keys
    };

    enum class Assigned {
        yes,
        unread, // nothing changed: a slot to reuse may still be unread by a window that does not show it read it
        narrowed, // the server refused the wide keys: the slots are now the narrow ones, none of them in use
        refused, // the server refused the new characters
    };

    // What the typing does after a step.
    enum class Next {
        goOn,
        again, // the same graphemes again, from mapping their characters
        stop, // the result says why
    };

    // The typing, step by step.
    bool readyForFirstKey(const Options& options, Result& result);
    bool findReceiver(bool ownWindowsChosen);
    void sendBursts(const QStringList& graphemes, const Options& options, Result& result);
    Next mapAhead(const QStringList& graphemes, qsizetype next, qsizetype& mappedUntil, Result& result);
    qsizetype fittingOnSpareKeys(const QStringList& graphemes, qsizetype from, std::vector<KeySym>& batch) const;
    Next checkBeforeBurst(
        qsizetype next, qsizetype total, qsizetype& mappedUntil, const Options& options, Result& result);
    Next followReplacedMap(qsizetype next, qsizetype& mappedUntil, Result& result);
    bool sendBurst(const QStringList& graphemes, qsizetype& next, qsizetype end, const Options& options);
    void noteRead(qsizetype graphemes);
    void confirmTyped(qsizetype total, Result& result);
    void typingEnded(std::unique_lock<std::mutex>& lock);
    static qsizetype burstLength(std::chrono::microseconds pause);
    bool sendGrapheme(const QString& grapheme, const Options& options);
    void press(KeyCode code, bool withShift);
    void restoreLoop();
    void drainEvents();

    // The keys: those of the keyboard, and the spare ones.
    std::pair<KeyCode, bool> onKeyboardKey(KeySym sym) const;
    KeyCode codeOf(KeySym sym) const { return onKeyboardKey(sym).first; }
    bool onKeyboard(KeySym sym) const { return onKeyboardKey(sym).first != 0; }
    bool isSpareCode(KeyCode code) const;
    Slot* slotFor(KeySym sym);
    [[nodiscard]] Assigned assignSpare(const std::vector<KeySym>& batch);
    bool readersCaughtUp();
    void markUnread(Slot& slot);
    Locks locksOf(const Slot& slot) const;
    void takeServerMap(X11KeyboardMap map);
    [[nodiscard]] bool writeSpare();
    bool sendWideSpare();
    void sendSpare(KeyCode first, KeyCode last);
    void pressBlankKey();
    void restoreSpare();

    // The maps other clients change.
    X11KeyboardMap readServerMap(unsigned device) const { return X11KeyboardMap::read(m_display, device, m_lost); }
    bool hasXkb() const;
    void followServerMap();
    [[nodiscard]] QString settleMap();
    bool announceMap();
    void handMapToCoreKeyboard();
    std::optional<X11KeyboardMap> replacedMap();
    bool readOtherwiseIn(const X11KeyboardMap& now) const;
    void listenForMapChanges();
    void ownChange(const std::function<void()>& change);
    void noteEvent(const XEvent& event);

    std::atomic<bool> m_lost = false;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    Display* m_display;
    unsigned m_device; // the keyboard device the keys go out from
    _XkbDesc* m_xkb = nullptr;
    X11KeyboardMap m_map; // the server's map as the typer last read or wrote it
    int m_xkbEvent = -1; // event code of XKB; -1 without it
    unsigned m_coreKeyboard; // the core keyboard's device id
    bool m_mapChanged = false; // another client changed a map since the typer last told the windows its own
    bool m_coreAnnounced = false; // the core keyboard told its clients of a change
    X11ReadProof m_proof;
    X11KeyboardState m_keyboard;
    Window m_target = 0; // where the keys of the current typing go
    X11KeyReceiver m_receivers;
    X11KeyReceiver::Found m_receiver; // who the keys of the current typing reach
    quint64 m_mapEvents = 0; // the keyboard map changes the server told of
    quint64 m_mapEventsSeen = 0; // ... when the typer last compared the map
    std::vector<Window> m_readers; // windows given spare keys since they last showed they read them
    std::bitset<256> m_pressed; // the keycodes the current typing pressed
    // What the receiving window of the current typing showed it read: it is asked after each burst without waiting
    // (a ping, or a repaint where its client takes no pings), and answers in order. A key read before another client replaced the map was read with
    // the map it was sent with; one read after may have been read with the new one.
    struct Question {
        unsigned long serial;
        qsizetype sent; // the graphemes sent before it
    };
    std::deque<Question> m_questions;
    bool m_askAfterBursts = false;
    qsizetype m_sent = 0; // graphemes of the current typing the server has
    qsizetype m_read = 0; // ... that the window showed it read
    qsizetype m_readBeforeChange = 0; // ... before a change of the map not yet looked at
    bool m_changeUnchecked = false; // the server told of a change of the map since the typer last compared it
    std::vector<Slot> m_slots; // by keycode, group and level
    bool m_wide = false; // the spare keys carry 4 groups of 4 levels each, else 2 levels
    bool m_wideRefused = false; // the server refused wide keys once
    // XWayland: the compositor hands its keyboard other maps, whose third level Mod5 may not select (a virtual
    // keyboard's has no level-three key), and the keys of the upper levels came out as those of the lower ones.
    bool m_xwayland = false;
    quint64 m_useCounter = 0;
    std::chrono::steady_clock::time_point m_lastTyping;
    bool m_restorePending = false;
    bool m_stopping = false;
    std::thread m_restorer;
};
