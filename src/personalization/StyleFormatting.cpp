/*
 * Sorts a target application into a style category and finishes dictated text in the tone chosen
 * for it. The category comes from fixed identifier sets, with Linux ids first translated to macOS
 * ones. Formatting splits off an e-mail closing, cases the body, corrects the body's last mark and
 * joins the parts again with their original spacing. The stored-tone variants look the tone up and
 * then take the same path.
 */
#include "personalization/StyleFormatting.h"

#include "core/Settings.h"
#include "platform/AppIdentityTable.h"
#include "platform/Text.h"
#include "textproc/EmailLayout.h"

#include <QSet>

namespace {

// Entries in these three sets are written in lower case because the lookup lowercases the
// identifier first; an entry with a capital would not match.
const QSet<QString>& emailAppBundleIDs()
{
    static const QSet<QString> ids { QStringLiteral("com.apple.mail"), QStringLiteral("com.microsoft.outlook"),
        QStringLiteral("com.readdle.smartemail-mac"), QStringLiteral("it.bloop.airmail2"),
        QStringLiteral("com.airmailapp.airmail"), QStringLiteral("com.sparkmailapp.spark"),
        QStringLiteral("com.google.chrome.app.mail") };
    return ids;
}

const QSet<QString>& workAppBundleIDs()
{
    static const QSet<QString> ids { QStringLiteral("com.tinyspeck.slackmacgap"),
        QStringLiteral("com.microsoft.teams2") };
    return ids;
}

const QSet<QString>& personalAppBundleIDs()
{
    static const QSet<QString> ids { QStringLiteral("net.whatsapp.whatsapp"), QStringLiteral("ru.keepcoder.telegram"),
        QStringLiteral("com.tdesktop.telegram"), QStringLiteral("com.hnc.discord"),
        QStringLiteral("com.apple.mobilesms"), QStringLiteral("org.whispersystems.signal-desktop") };
    return ids;
}

// Expects a lowercased id. The sets share no entry, so the order of the tests does not change the
// answer.
std::optional<StyleCategory> categoryOfExactId(const QString& id)
{
    if (emailAppBundleIDs().contains(id))
        return StyleCategory::email;
    if (workAppBundleIDs().contains(id))
        return StyleCategory::work;
    if (personalAppBundleIDs().contains(id))
        return StyleCategory::personal;
    return std::nullopt;
}

bool isTrailingSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c.isSpace();
}

QString trimTrailingWhitespace(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && isTrailingSpace(text[end - 1]))
        --end;
    return text.left(end);
}

} // namespace

namespace StyleFormatting {

StyleCategory categoryForBundleID(const std::optional<QString>& bundleID)
{
    if (!bundleID)
        return StyleCategory::other;
    const QString id = bundleID->toLower();
    if (id.isEmpty())
        return StyleCategory::other;
    if (const auto category = categoryOfExactId(id))
        return *category;
    // On Linux the target is known by its desktop-file id: the macOS identifiers it stands for decide.
    for (const QString& mac : AppIdentityTable::macBundleIdsFor(id))
        if (const auto category = categoryOfExactId(mac.toLower()))
            return *category;
    return StyleCategory::other;
}

std::optional<char32_t> firstUnicodeScalar(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    return Text::firstScalar(text);
}

// Walks user-perceived characters past quotes, digits and spaces to the first letter, so "«ciao"
// becomes "«Ciao". If that letter is not lowercase, the text comes back untouched; later letters
// are not looked at.
QString capitalizeFirstLetter(const QString& text)
{
    const std::vector<qsizetype> bounds = Text::graphemeBoundaries(text);
    for (size_t i = 0; i + 1 < bounds.size(); ++i) {
        const QString character = text.mid(bounds[i], bounds[i + 1] - bounds[i]);
        if (!Text::isLetter(character))
            continue;
        if (!Text::isLowercase(character))
            return text;
        return text.left(bounds[i]) + Text::toUpper(character) + text.mid(bounds[i + 1]);
    }
    return text;
}

// Lowercases the first letter after the start, a period, a question or exclamation mark, or a line
// feed. "Ciao. Come va? NATO" becomes "ciao. come va? NATO".
QString lowercaseSentenceStarts(const QString& text)
{
    if (text.isEmpty())
        return text;
    const QStringList characters = Text::graphemes(text);
    QString out;
    out.reserve(text.size());
    bool sentenceStart = true;
    for (qsizetype i = 0; i < characters.size(); ++i) {
        const QString& c = characters[i];
        if (sentenceStart && Text::isUppercase(c)) {
            // Two capitals in a row are taken for an acronym and kept. A lone capital is lowered,
            // also when it is the last character.
            const bool nextUpper = i + 1 < characters.size() && Text::isUppercase(characters[i + 1]);
            out += nextUpper ? c : Text::toLower(c);
            sentenceStart = false;
            continue;
        }
        out += c;
        // Spaces and quotes leave the flag set, so the capital after ". " is still found. A letter
        // or digit clears it: in "3.5 Kg" the 5 ends the start that the period opened, and the K
        // stays.
        if (c == u'.' || c == u'?' || c == u'!' || c == u'\n')
            sentenceStart = true;
        else if (Text::isLetterOrNumber(c))
            sentenceStart = false;
    }
    return out;
}

// Removes the run of final periods and exclamation marks, then the space it uncovers: "Saluti !!"
// becomes "Saluti".
QString trimClosingPunctuation(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && (text[end - 1] == u'!' || text[end - 1] == u'.'))
        --end;
    return trimTrailingWhitespace(text.left(end));
}

bool isAllLowercase(StyleCategory category, StyleTone tone)
{
    return category == StyleCategory::personal && tone == StyleTone::excited;
}

QString finishEnding(const QString& text, StyleCategory category, StyleTone tone)
{
    if (tone == StyleTone::imported)
        return text;
    QString trimmed = trimTrailingWhitespace(text);
    // Text of whitespace alone goes back as it came, not emptied; past this point there is a last
    // character to look at.
    if (trimmed.isEmpty())
        return text;
    // Questions and ellipses keep their ending in every tone. This test must precede the period
    // handling, or casual would cut "aspetta..." to "aspetta..".
    if (trimmed.endsWith(u'?') || trimmed.endsWith(QStringLiteral("...")) || trimmed.endsWith(QChar(0x2026)))
        return trimmed;
    // The last user-perceived character, composed, so a letter with a combining mark counts as a letter.
    const std::vector<qsizetype> bounds = Text::graphemeBoundaries(trimmed);
    // The last two boundaries enclose the last character: for "Ciao." they are 4 and 5, so
    // lastStart is 4.
    const qsizetype lastStart = bounds.size() >= 2 ? bounds[bounds.size() - 2] : 0;
    const QString last = Text::nfc(trimmed.mid(lastStart));
    const bool wordLike = Text::isLetterOrNumber(last);
    const bool period = last == QStringLiteral(".");
    // For work text, "Ciao" ends as "Ciao." in formal, "Ciao" in casual and "Ciao!" in excited;
    // "Ciao!" becomes "Ciao." in formal and stays in the other two. Personal excited drops a
    // period instead of turning it into an exclamation mark. Other last characters, such as a
    // closing bracket, get nothing added.
    switch (tone) {
    case StyleTone::formal:
        if (wordLike)
            return trimmed + u'.';
        if (last == QStringLiteral("!"))
            return trimmed.left(lastStart) + u'.';
        return trimmed;
    case StyleTone::casual:
        return period ? trimmed.left(lastStart) : trimmed;
    case StyleTone::excited:
        if (category == StyleCategory::personal)
            return period ? trimmed.left(lastStart) : trimmed;
        if (period)
            return trimmed.left(lastStart) + u'!';
        if (wordLike)
            return trimmed + u'!';
        return trimmed;
    case StyleTone::imported:
        break;
    }
    return trimmed;
}

// Casing runs first and the ending second. With the imported tone the ending step does nothing but
// the first letter is still capitalized, which is why format returns before coming here.
QString finishBody(const QString& text, StyleCategory category, StyleTone tone)
{
    const QString cased = isAllLowercase(category, tone) ? lowercaseSentenceStarts(text) : capitalizeFirstLetter(text);
    return finishEnding(cased, category, tone);
}

QString format(const QString& text, StyleCategory category, StyleTone tone)
{
    if (tone == StyleTone::imported)
        return text;
    const std::optional<qsizetype> closingStart = emailClosingStart(text);
    if (!closingStart)
        return finishBody(text, category, tone);
    const QString body = text.left(*closingStart);
    const QString closing = text.mid(*closingStart);
    const QString core = trimTrailingWhitespace(body);
    // The whitespace between body and closing is kept aside and put back exactly, since finishing
    // the core would otherwise trim the blank line before the closing.
    const QString separator = body.mid(core.size());
    // With nothing before the closing there is no body to finish, and the closing keeps its
    // punctuation too.
    if (Text::trimSpacesAndTabs(core).isEmpty())
        return text;
    // A casual body loses its final period when the closing starts on a new line. On the same line
    // that period separates two sentences, so it stays: "a domani. grazie!" split before "grazie"
    // gives "A domani. grazie".
    const QString finishedCore = tone == StyleTone::casual && !Text::containsLineBreak(separator)
        ? capitalizeFirstLetter(core)
        : finishBody(core, category, tone);
    return finishedCore + separator + trimClosingPunctuation(closing);
}

QString formatWithStoredTone(
    const UserDefaults& defaults, const QString& text, StyleCategory category, const StylePackView& pack)
{
    return format(text, category, styleTone(defaults, category, pack));
}

QString formatWithStoredTone(const QString& text, StyleCategory category, const StylePackView& pack)
{
    return formatWithStoredTone(standardDefaults(), text, category, pack);
}

} // namespace StyleFormatting
