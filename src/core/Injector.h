#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class Scheduler;

// Puts text into the application that has the keyboard focus: by synthetic typing, or by pasting
// through the clipboard. Stateless apart from the typing flag and the lock that keeps typings apart.
class Injector final {
public:
    // Why injection is refused. Equality compares the kind and, for appChanged, both identifiers.
    struct Block {
        enum class Kind {
            appChanged, // the frontmost application is not the one the dictation started in
            secureInput, // a password field has the focus
            cannotType, // no synthetic typing here, or not all of the text could be sent
        };
        Kind kind = Kind::secureInput;
        std::optional<QString> expected;
        std::optional<QString> frontmost;
        QString reason; // cannotType only: why, for the message and the log
        qsizetype charactersSent = 0; // cannotType only: graphemes that did reach the target
        bool operator==(const Block& other) const;
        [[nodiscard]] QString description() const;
        static Block appChanged(std::optional<QString> expected, std::optional<QString> frontmost);
        static Block secureInput();
        static Block cannotType(QString reason, qsizetype sent = 0);
    };

    // The pause after each character for the typingSpeed value.
    [[nodiscard]] static std::chrono::microseconds pauseForTypingSpeed(const std::optional<QString>& speed);

    [[nodiscard]] static std::optional<Block> decideInjectionBlock(
        bool secure, const std::optional<QString>& expected, const std::optional<QString>& frontmost);
    // Reads the focused element's password role and the frontmost application's identity.
    [[nodiscard]] static std::optional<Block> injectionBlock(const std::optional<QString>& expected);
    // Types the text at the configured speed unless a block refuses it. Returns after the last
    // character and its pause; cannotType when the text did not all reach the target.
    [[nodiscard]] static std::optional<Block> typeText(
        const QString& text, const std::optional<QString>& expected, bool newlineAsShiftReturn);
    // Posts the text grapheme by grapheme with the pause after each; no block check. Typings from
    // different threads never interleave: each holds the one typing lock for its whole run.
    [[nodiscard]] static std::optional<Block> typeUnicode(
        const QString& text, std::chrono::microseconds pause, bool newlineAsShiftReturn);
    // One key stroke (stored key code, Carbon modifiers) under the typing lock, with the typing flag set.
    static bool postKeyStroke(quint32 macKeyCode, quint32 carbonModifiers);

    // The paste keys of the target's kind: Ctrl+Shift+V in terminals, Ctrl+V elsewhere (Carbon mask, and the
    // label the messages name when they leave a text on the clipboard).
    [[nodiscard]] static quint32 pasteModifiers(const std::optional<QString>& targetAppId);
    [[nodiscard]] static QString pasteKeyLabel(const std::optional<QString>& targetAppId);

    // Puts the text on the clipboard and posts the paste keys of the target's kind (Ctrl+Shift+V in
    // terminals, Ctrl+V elsewhere); 2.5 s later the previous contents come back, but only when the
    // clipboard still holds what was put there. False when nothing could be pasted.
    [[nodiscard]] static bool pasteText(
        const QString& text, const std::optional<QString>& targetAppId, Scheduler* scheduler = nullptr);

    // True while a posting run of this program is under way (the key monitors skip key downs then).
    [[nodiscard]] static bool isTyping();

    // Wraps a posting run: takes the typing lock, sets the flag, and clears it at the end.
    class TypingRun final {
    public:
        TypingRun();
        ~TypingRun();
        TypingRun(const TypingRun&) = delete;
        TypingRun& operator=(const TypingRun&) = delete;
    };
};
