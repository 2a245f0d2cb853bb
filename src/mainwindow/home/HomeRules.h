#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <optional>

// The home page's small rules, as values: the greeting, when a name or a correction can be saved,
// the editor's height, the titles a rename stores, the export's suggested name.
namespace HomeRules {

// "Bentornato" / "Welcome back", with ", <name>" when a first name is known; "Benvenuto" / "Welcome" on a
// first visit (no dictation yet), when there is nobody to welcome back.
[[nodiscard]] QString welcomeLine(const std::optional<QString>& firstName, bool firstVisit = false);
// Save is enabled (and Return saves) when the draft is not empty once spaces and tabs are trimmed.
[[nodiscard]] bool canSaveName(const QString& draft);

// The inline editor's text area: 19 points per line (a line counts one per 70 characters, at least 1),
// between 2 and 7 lines, plus 16.
[[nodiscard]] double correctionEditorHeight(const QString& draft);
[[nodiscard]] bool canSaveCorrection(const QString& draft);
// Learning from a correction: the learn-from-usage setting, local storage, and no error capture.
[[nodiscard]] bool learnsFromCorrections(bool historyEnabled, bool localDataStorage, bool werCapture);

// The feedback card's Send: not while sending; with a rating; or with text other than blanks and tabs.
[[nodiscard]] bool canSendFeedback(int rating, const QString& text, bool sending);

// The line shown when no dictation matches, quoting the query as typed.
[[nodiscard]] QString noMatchLine(const QString& query);
// "HH:mm" in the zone.
[[nodiscard]] QString rowTime(const QDateTime& timestamp, const QTimeZone& zone);

inline constexpr qsizetype maxTitleLength = 200;
// What a rename stores: none (back to the automatic title) for a blank text, else the trimmed text
// cut to 200 UTF-16 units without splitting a character.
[[nodiscard]] std::optional<QString> renamedTitle(const QString& typed);

// "Quenvale yyyy-MM-dd HH.mm.m4a" in the zone.
[[nodiscard]] QString exportFileName(const QDateTime& timestamp, const QTimeZone& zone);

} // namespace HomeRules
