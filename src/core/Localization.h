#pragma once

#include "core/L10nTables.h"

#include <QString>
#include <QStringList>

#include <optional>

// User texts are written as an Italian and English pair; translate returns the one for the UI language.

// Without a language the current UI language (L10nState) is used. Safe from any thread.
[[nodiscard]] QString translate(
    const QString& italian, const QString& english, const std::optional<QString>& language = std::nullopt);
// The same on a given table (nullptr: no table for the language).
[[nodiscard]] QString translateWithTable(
    const QString& italian, const QString& english, const QString& code, const L10nTable* table);

// The twelve UI languages in menu order.
[[nodiscard]] QStringList supportedLanguageCodes();
// Arabic and Urdu: the windows are laid out from the right.
[[nodiscard]] bool isRightToLeftLanguage(const QString& code);
// The language's own name; the code itself when unknown.
[[nodiscard]] QString languageNativeName(const QString& code);
// Stores a supported code under appLanguage, then updates L10nState on the main thread, whose langChanged
// every view follows. Unknown codes are ignored.
void setAppLanguage(const QString& code);

// The text from a UTF-16 offset to its end; past the end gives the empty text.
[[nodiscard]] QString substringFromOffset(const QString& text, qsizetype offset);
