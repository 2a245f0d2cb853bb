#pragma once

#include <QString>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

class Accessibility;
class Clipboard;
class FrontmostApplication;
class Scheduler;
class SyntheticTyper;

// Puts text into the application that has the keyboard focus: by synthetic typing, or by pasting
// through the clipboard. The program's start builds one over the desktop's facilities and hands it to
// whatever types or pastes; the typing flag and the lock that keeps typings apart are the process's.
class Injector final {
public:
    // What the injector reads and drives; one left empty is the facility's Null.
    struct Facilities {
        std::shared_ptr<Accessibility> accessibility; // the focused element's password role
        std::shared_ptr<FrontmostApplication> frontmost; // the identity a dictation's target is checked against
        std::shared_ptr<SyntheticTyper> typer;
        std::shared_ptr<Clipboard> clipboard;
        // The PRIMARY selection: what xterm and its kin paste with Shift+Insert, and the text the user selected.
        std::shared_ptr<Clipboard> selection;
    };
    explicit Injector(Facilities facilities);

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
        qsizetype charactersSent = 0; // cannotType only: graphemes that did reach the target, the first ones
        qsizetype charactersTotal = 0; // cannotType only: graphemes of the whole text
        bool focusMoved = false; // cannotType only: the focus went to another window, which got none of them
        bool operator==(const Block& other) const;
        [[nodiscard]] QString description() const;
        static Block appChanged(std::optional<QString> expected, std::optional<QString> frontmost);
        static Block secureInput();
        static Block cannotType(QString reason, qsizetype sent = 0, qsizetype total = 0, bool focusMoved = false);
    };

    // The pause after each character for the typingSpeed value.
    [[nodiscard]] static std::chrono::microseconds pauseForTypingSpeed(const std::optional<QString>& speed);

    [[nodiscard]] static std::optional<Block> decideInjectionBlock(
        bool secure, const std::optional<QString>& expected, const std::optional<QString>& frontmost);
    // Reads the focused element's password role and the frontmost application's identity. A window of this
    // program in front refuses too, unless the dictation started in it (the user dictated into it).
    [[nodiscard]] std::optional<Block> injectionBlock(const std::optional<QString>& expected) const;
    // Types the text at the configured speed unless a block refuses it. Returns after the last
    // character and its pause; cannotType when the text did not all reach the target.
    [[nodiscard]] std::optional<Block> typeText(
        const QString& text, const std::optional<QString>& expected, bool newlineAsShiftReturn) const;
    // Posts the text grapheme by grapheme with the pause after each; no block check. Typings from
    // different threads never interleave: each holds the one typing lock for its whole run. The program's own
    // windows receive keys only when ownWindowsChosen.
    [[nodiscard]] std::optional<Block> typeUnicode(const QString& text, std::chrono::microseconds pause,
        bool newlineAsShiftReturn, bool ownWindowsChosen = false) const;
    // One key stroke (stored key code, Carbon modifiers) under the typing lock, with the typing flag set.
    bool postKeyStroke(quint32 macKeyCode, quint32 carbonModifiers) const;

    // The paste keys of the target's kind: Ctrl+Shift+V in terminals, Ctrl+V elsewhere (Carbon mask, and the
    // label the messages name when they leave a text on the clipboard).
    [[nodiscard]] static quint32 pasteModifiers(const std::optional<QString>& targetAppId);
    [[nodiscard]] static QString pasteKeyLabel(const std::optional<QString>& targetAppId);

    // Puts the text on the clipboard and posts the paste keys of the target's kind (Ctrl+Shift+V in
    // terminals, Ctrl+V elsewhere); 2.5 s later the previous contents come back, but only when the
    // clipboard still holds what was put there, on the given scheduler. False when nothing could be pasted.
    [[nodiscard]] bool pasteText(
        const QString& text, const std::optional<QString>& targetAppId, Scheduler& scheduler) const;
    // Leaves the text on the clipboard, for the user to paste.
    void setClipboard(const QString& text) const;

    // The facilities in use now: the stand-in's while one holds the text back. Whoever reads the focused element or
    // the selection for a dictation asks here at each use, so a hold keeps those reads on the stand-in too.
    [[nodiscard]] Facilities facilities() const;

    // Until the returned hold goes, this injector types, posts and pastes through the stand-in's facilities
    // (a developer mode keeps its dictations out of the application in front); its end puts back what was before.
    class Hold final {
    public:
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        friend class Injector;
        Hold(Injector& injector, std::shared_ptr<const Injector> previous);
        Injector& m_injector;
        std::shared_ptr<const Injector> m_previous;
    };
    [[nodiscard]] std::unique_ptr<Hold> holdBackThrough(std::shared_ptr<const Injector> standIn);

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

private:
    // injectionBlock, also telling whether the window in front is one of ours the dictation started in.
    [[nodiscard]] std::optional<Block> injectionBlock(
        const std::optional<QString>& expected, bool* ownWindowChosen) const;

    Facilities m_facilities;
    mutable std::mutex m_standInLock;
    std::shared_ptr<const Injector> m_standIn;
};
