#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Two dictations into a field whose caret cannot be read (a terminal, an application without
// accessibility) would run together ("…todaythe quick…"): the second starts with a space when the first
// went to the same window a short while ago and did not end with one. Another window of the same application
// (a new terminal) is a new start.
namespace SeparatingSpace {

// "A short while": a later dictation is taken for a new start.
inline constexpr qint64 windowSeconds = 180;

struct Previous {
    std::optional<QString> target;
    QDateTime at;
    QString typed;
    std::optional<quint64> window; // the window it went to (an X window, a Wayland toplevel), when known
};

// The text as it is to be typed into the target application's window. caretKnown: the text before the caret
// was read (the case and spacing rules that read it apply instead). Where either window is unknown, the
// application alone decides.
[[nodiscard]] QString apply(const QString& text, const std::optional<Previous>& previous,
    const std::optional<QString>& target, std::optional<quint64> window, const QDateTime& now, bool caretKnown);

// The last dictation typed, kept in memory; thread-safe.
void remember(const Previous& typed);
[[nodiscard]] std::optional<Previous> last();
// Tests start from an empty memory.
void reset();

} // namespace SeparatingSpace
