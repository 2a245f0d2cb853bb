#pragma once

#include "platform/SyntheticTyper.h"

#include <functional>
#include <mutex>

// Keeps a transcript of what was typed: the text itself, with ⟨Return⟩, ⟨S-Return⟩ and ⟨Tab⟩
// tokens for those keys and ⟨key:<code>+<carbon mask>⟩ for key strokes.
class FakeSyntheticTyper final : public SyntheticTyper {
public:
    bool isAvailable() const override { return available; }
    QString unavailableReason() const override { return QStringLiteral("fake typer switched off"); }
    Result typeText(const QString& text, const Options& options) override;
    bool postKeyStroke(quint32 macKeyCode, quint32 carbonModifiers) override;

    [[nodiscard]] QString transcript() const;
    void clear();

    bool available = true;
    // Sending stops after this many graphemes (a display that went away mid-text); -1: never.
    qsizetype failAfterGraphemes = -1;
    // Called before each grapheme is recorded (tests look at the injector's state there).
    std::function<void()> onEachGrapheme;

private:
    mutable std::mutex m_mutex;
    QString m_transcript;
};
