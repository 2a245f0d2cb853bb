#pragma once

#include <QSet>
#include <QString>

#include <optional>

class Injector;

// Hides a text field's placeholder during a dictation: one space typed when the capture starts,
// deleted with one Delete key just before the dictated text (or when the dictation ends without
// text). The space goes only into an empty field with no selection, and the Delete key only lands
// when the same application, element and caret still have the focus.
namespace PlaceholderHiding {

[[nodiscard]] const QSet<QString>& placeholderRoles();
[[nodiscard]] bool placeholderHidingEnabled();

// The space is typed, and deleted, through the given injector; the focused field is read through its accessibility.
void typePlaceholderSpace(const Injector& injector, const std::optional<QString>& targetAppId, bool caretFallback);
void removePlaceholderSpace(
    const Injector& injector, const std::optional<QString>& currentAppId, const QString& reason);
// Whether a space is waiting to be removed (for tests and the session control's logging).
[[nodiscard]] bool hasPendingSpace();

} // namespace PlaceholderHiding
