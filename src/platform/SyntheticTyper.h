#pragma once

#include <QString>

#include <chrono>
#include <memory>

// Types text into whatever window has the keyboard focus, with synthetic key events.
class SyntheticTyper {
public:
    struct Options {
        bool newlineAsShiftReturn = false;
        std::chrono::microseconds pause { 1000 }; // after each grapheme, also after the last
        // How long keys the user holds may pause the typing before it stops, incomplete.
        std::chrono::milliseconds keysHeldTimeout { 10000 };
        // The user dictated into a window of this program: it may take the keys. Otherwise the program's own
        // windows count as no receiver (the text was meant for another application).
        bool ownWindowsChosen = false;
    };
    // Why a typing ended before its last grapheme.
    enum class Stop {
        none,
        noReceiver, // no application's window had the keyboard focus: nothing was sent
        focusMoved, // the focus went to another window: what was sent went to the first one only
        failed, // anything else (the display, a held key, a window that stopped reading)
    };
    struct Result {
        qsizetype graphemesSent = 0;
        qsizetype graphemesTotal = 0;
        QString error; // empty when every grapheme was sent
        Stop stop = Stop::none; // set with the error
        [[nodiscard]] bool complete() const { return error.isEmpty() && graphemesSent == graphemesTotal; }
    };

    virtual ~SyntheticTyper() = default;
    [[nodiscard]] virtual bool isAvailable() const = 0;
    [[nodiscard]] virtual QString unavailableReason() const = 0;
    // Sends the text grapheme by grapheme: "\n" and "\r" as Return (with Shift when asked), "\t" as
    // Tab, anything else as the characters themselves. Modifiers still held at the start are
    // released; while the user holds a key the typing pauses. Never reports a grapheme as sent when
    // its events could not be posted, nor as typed when no application's window received it: keys that
    // would reach nobody are not sent, and the typing stops before the first key that would reach
    // another window than the first one did.
    virtual Result typeText(const QString& text, const Options& options) = 0;
    // One key press and release of a stored key code (macOS virtual key code) with Carbon modifiers.
    [[nodiscard]] virtual bool postKeyStroke(quint32 macKeyCode, quint32 carbonModifiers) = 0;

    static std::shared_ptr<SyntheticTyper> makeNull();
};
