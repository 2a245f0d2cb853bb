#pragma once

#include "textproc/LearnedCorrections.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class TranscriptionHistoryStore;

// The user's own correction of a past dictation on the home page: the history gets the new text, and each
// changed run of words is offered to learning as an explicit correction.
namespace ExplicitCorrection {

struct Hunk {
    int aStart = 0;
    int aEnd = 0;
    int bStart = 0;
    int bEnd = 0;
    bool operator==(const Hunk&) const = default;
};

struct Outcome {
    enum class Kind { unchanged, saved, unlearned, learned };
    Kind kind = Kind::unchanged;
    std::vector<LearnedCorrections::Rule> rules; // learned only: the rules in force now
    bool operator==(const Outcome&) const = default;
};

[[nodiscard]] QStringList splitWords(const QString& text);
// None when the texts are too different or too large to learn from; empty when no word changed.
[[nodiscard]] std::optional<std::vector<Hunk>> diffWords(const QString& oldText, const QString& newText);
[[nodiscard]] QString applyHunk(const QString& oldText, const QString& newText, const Hunk& hunk);

// The file is the account's default one when empty.
[[nodiscard]] Outcome saveExplicitCorrection(const QString& recordId, const QString& editedText,
    TranscriptionHistoryStore& store, const QString& file, bool learningAllowed, const QDateTime& now,
    const LearnedCorrections::LearnContext& context);

inline constexpr qint64 kMaxDiffCells = 1'000'000;

} // namespace ExplicitCorrection
