/*
 * Stores, moves and derives the names, with UserDefaults as the only lasting state. A name sits
 * either under a plain key or under the one StoredSettingName resolves for the current account;
 * migration empties the first into the second, and sign-out removes the plain ones. Migration does
 * nothing until a signed-in user id is stored, so it has to run after that. Seeding fills in a
 * blank first name from the profile, while the deriving functions fall back to the part of the
 * e-mail before the at sign.
 */
#include "account/AccountNames.h"

#include "core/AccountScope.h"
#include "core/SettingsKeys.h"
#include "platform/UserDefaults.h"

#include <QRegularExpression>
#include <QSet>
#include <QTextBoundaryFinder>

namespace {
// Spaces and tabs only; line breaks stay.
QString trimBlanks(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

QStringList words(const QString& text)
{
    // Runs of spaces yield no empty words, but a tab does not split: it stays inside its word.
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QString capitalized(const QString& word)
{
    if (word.isEmpty())
        return word;
    // A character outside the basic plane takes two QChars, and both must go through toUpper
    // together. The rest of the word is left as it is, so "mARIO" becomes "MARIO" and not "Mario".
    const qsizetype first = word.at(0).isHighSurrogate() && word.size() > 1 ? 2 : 1;
    return word.left(first).toUpper() + word.mid(first);
}

QString localPart(const QString& email)
{
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    return at < 0 ? email : email.left(at);
}

const QSet<QString>& genericMailboxWords()
{
    static const QSet<QString> set {
        QStringLiteral("info"),
        QStringLiteral("admin"),
        QStringLiteral("amministrazione"),
        QStringLiteral("contact"),
        QStringLiteral("contatti"),
        QStringLiteral("hello"),
        QStringLiteral("ciao"),
        QStringLiteral("mail"),
        QStringLiteral("email"),
        QStringLiteral("me"),
        QStringLiteral("myself"),
        QStringLiteral("team"),
        QStringLiteral("staff"),
        QStringLiteral("support"),
        QStringLiteral("supporto"),
        QStringLiteral("noreply"),
        QStringLiteral("no-reply"),
        QStringLiteral("posta"),
        QStringLiteral("user"),
        QStringLiteral("utente"),
        QStringLiteral("test"),
    };
    return set;
}
} // namespace

void AccountNames::migrateAccountNamesToScope(UserDefaults& defaults)
{
    // A browser sign-in first stands in with the e-mail alone: the name waits for the account's own
    // scope, which the server's answer brings, instead of moving into a scope about to be left.
    if (!hasSignedInUserId(defaults))
        return;
    for (const TextSetting& key : { SettingsKeys::accountFirstName, SettingsKeys::accountLastName }) {
        const auto plain = plainName(key);
        // When the key already resolves to the plain name, source and target are one setting: the
        // removal below would then erase the name itself.
        if (StoredSettingName(key).storedName(defaults) == plain.name())
            continue;
        const QString plainText = trimBlanks(readSetting(defaults, plain));
        // A name already in the account's scope wins. The plain one is removed either way, so a
        // second run finds nothing to move.
        if (!plainText.isEmpty() && trimBlanks(readSetting(defaults, key)).isEmpty())
            writeSetting(defaults, key, plainText);
        removeSetting(defaults, plain);
    }
}

void AccountNames::forgetSignedOutNames(UserDefaults& defaults)
{
    removeSetting(defaults, plainName(SettingsKeys::accountFirstName));
    removeSetting(defaults, plainName(SettingsKeys::accountLastName));
}

void AccountNames::seedAccountNamesFromProfile(const std::optional<QString>& profileName, UserDefaults& defaults)
{
    if (!profileName || trimBlanks(*profileName).isEmpty())
        return;
    // Only the first name decides: if it is blank, a last name already stored can still be
    // overwritten below.
    if (!trimBlanks(readSetting(defaults, SettingsKeys::accountFirstName)).isEmpty())
        return;
    const QStringList parts = words(*profileName);
    if (parts.isEmpty())
        return;
    // "Anna Maria Rossi" is stored as "Anna" and "Maria Rossi"; a single word leaves the last name
    // untouched.
    writeSetting(defaults, SettingsKeys::accountFirstName, parts.first());
    if (parts.size() >= 2)
        writeSetting(defaults, SettingsKeys::accountLastName, parts.mid(1).join(QLatin1Char(' ')));
}

std::optional<QString> AccountNames::capitalizedFirstWord(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QStringList parts = words(*text);
    if (parts.isEmpty())
        return std::nullopt;
    return capitalized(parts.first());
}

// Counts graphemes, so an accented letter written as letter plus combining mark is one character.
// From 2 to 20 are accepted, made of letters, marks and apostrophes: "mario82" fails for its
// digits, "Info" for being a generic mailbox word.
bool AccountNames::isPlausibleFirstName(const QString& piece)
{
    const QString trimmed = trimBlanks(piece);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
    int characters = 0;
    while (finder.toNextBoundary() != -1)
        ++characters;
    if (characters < 2 || characters > 20)
        return false;
    if (genericMailboxWords().contains(trimmed.toLower()))
        return false;
    static const QRegularExpression letters(QStringLiteral("^[\\p{L}\\p{M}'\u2019]+$"));
    return letters.match(trimmed).hasMatch();
}

std::optional<QString> AccountNames::deriveFirstName(
    const std::optional<QString>& storedFirstName, const std::optional<QString>& profileName, const QString& email)
{
    // Stored name first, then profile, then e-mail. Only the e-mail piece has to pass the
    // plausibility test: the mailbox "mario.rossi" gives "Mario", while "info" gives none.
    if (const auto stored = capitalizedFirstWord(storedFirstName))
        return stored;
    if (const auto profile = capitalizedFirstWord(profileName))
        return profile;
    static const QRegularExpression separators(QStringLiteral("[.\\-_+]"));
    const QStringList pieces = localPart(email).split(separators, Qt::SkipEmptyParts);
    const QString piece = pieces.isEmpty() ? QString() : pieces.first();
    if (isPlausibleFirstName(piece))
        return capitalized(piece);
    return std::nullopt;
}

// The mailbox "mario_rossi" becomes "Mario Rossi". The result is never empty: a mailbox made only
// of separators gives "utente".
QString AccountNames::displayNameFromEmail(const QString& email)
{
    QString local = localPart(email);
    for (const QChar separator : { QLatin1Char('.'), QLatin1Char('_'), QLatin1Char('-'), QLatin1Char('+') })
        local.replace(separator, QLatin1Char(' '));
    QStringList parts = words(local);
    for (QString& part : parts)
        part = capitalized(part);
    const QString joined = parts.join(QLatin1Char(' '));
    return joined.isEmpty() ? QStringLiteral("utente") : joined;
}

QString AccountNames::greetingFirstName(const QString& signedInEmail, const UserDefaults& defaults)
{
    const QString stored = readSetting(defaults, SettingsKeys::accountFirstName);
    // Blanks are trimmed for the test alone; the stored text is returned as it stands, neither
    // trimmed nor capitalized.
    if (!trimBlanks(stored).isEmpty())
        return stored;
    return words(displayNameFromEmail(signedInEmail)).value(0);
}
