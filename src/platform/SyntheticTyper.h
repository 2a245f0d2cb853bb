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
    };
    struct Result {
        qsizetype graphemesSent = 0;
        qsizetype graphemesTotal = 0;
        QString error; // empty when every grapheme was sent
        [[nodiscard]] bool complete() const { return error.isEmpty() && graphemesSent == graphemesTotal; }
    };

    virtual ~SyntheticTyper() = default;
    [[nodiscard]] virtual bool isAvailable() const = 0;
    [[nodiscard]] virtual QString unavailableReason() const = 0;
    // Sends the text grapheme by grapheme: "\n" and "\r" as Return (with Shift when asked), "\t" as
    // Tab, anything else as the characters themselves. Modifiers still held at the start are
    // released; while the user holds a key the typing pauses. Never reports a grapheme as sent when
    // its events could not be posted.
    virtual Result typeText(const QString& text, const Options& options) = 0;
    // One key press and release of a stored key code (macOS virtual key code) with Carbon modifiers.
    [[nodiscard]] virtual bool postKeyStroke(quint32 macKeyCode, quint32 carbonModifiers) = 0;

    static std::shared_ptr<SyntheticTyper> makeNull();
};
