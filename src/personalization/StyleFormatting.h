#pragma once

#include "core/StyleTone.h"

#include <QString>

#include <optional>

class UserDefaults;

// The style category of a target application and the deterministic finishing pass of a tone. Plain
// functions of their arguments, safe on any thread.
namespace StyleFormatting {

// email, work or personal for the known applications (their macOS identifiers or Linux ids), else other.
[[nodiscard]] StyleCategory categoryForBundleID(const std::optional<QString>& bundleID);

// The finishing pass, an e-mail closing kept apart; the imported tone leaves the text as it is.
[[nodiscard]] QString format(const QString& text, StyleCategory category, StyleTone tone);
// Capitalisation, then the ending.
[[nodiscard]] QString finishBody(const QString& text, StyleCategory category, StyleTone tone);
// Final punctuation only.
[[nodiscard]] QString finishEnding(const QString& text, StyleCategory category, StyleTone tone);
// Only (personal, excited): such a dictation is not typed progressively.
[[nodiscard]] bool isAllLowercase(StyleCategory category, StyleTone tone);

// The finishing pass with the tone the account signed in to defaults stored for the category (imported while the pack
// is installed).
[[nodiscard]] QString formatWithStoredTone(
    const UserDefaults& defaults, const QString& text, StyleCategory category, const StylePackView& pack);
// The same in the standard store, for the callers not handed one yet.
[[nodiscard]] QString formatWithStoredTone(const QString& text, StyleCategory category, const StylePackView& pack);

[[nodiscard]] QString capitalizeFirstLetter(const QString& text);
[[nodiscard]] QString lowercaseSentenceStarts(const QString& text);
[[nodiscard]] QString trimClosingPunctuation(const QString& text);
// The first scalar of a text; none for the empty text.
[[nodiscard]] std::optional<char32_t> firstUnicodeScalar(const QString& text);

} // namespace StyleFormatting
