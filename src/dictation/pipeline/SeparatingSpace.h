#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Two dictations into a field whose caret cannot be read (a terminal, an application without
// accessibility) would run together ("…todaythe quick…"): the second starts with a space when the first
// went to the same target a short while ago and did not end with one.
namespace SeparatingSpace {

// "A short while": a later dictation is taken for a new start.
inline constexpr qint64 windowSeconds = 180;

struct Previous {
    std::optional<QString> target;
    QDateTime at;
    QString typed;
};

// The text as it is to be typed. caretKnown: the text before the caret was read (the case and spacing
// rules that read it apply instead).
[[nodiscard]] QString apply(const QString& text, const std::optional<Previous>& previous,
    const std::optional<QString>& target, const QDateTime& now, bool caretKnown);

// The last dictation typed, kept in memory; thread-safe.
void remember(const Previous& typed);
[[nodiscard]] std::optional<Previous> last();
// Tests start from an empty memory.
void reset();

} // namespace SeparatingSpace
