/*
 * Trims and stores the account's two names, reads them back, and derives the avatar's letter. The
 * functions keep no state: the settings passed in are the shared store, and saving also answers
 * the joined name for the caller to send on.
 */
#include "settings/AccountProfile.h"

#include "account/AccountNames.h"
#include "core/AccountScope.h"
#include "core/SettingsKeys.h"
#include "platform/UserDefaults.h"

namespace AccountProfile {

namespace {
// Spaces and tabs only, as typed names keep their other characters.
QString trimBlanks(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text[start] == QLatin1Char(' ') || text[start] == QLatin1Char('\t')))
        ++start;
    // Stopping at start keeps the length from going negative: for three spaces start reaches 3,
    // end stays 3, and the result is empty.
    while (end > start && (text[end - 1] == QLatin1Char(' ') || text[end - 1] == QLatin1Char('\t')))
        --end;
    return text.mid(start, end - start);
}
} // namespace

Names loadNames(const UserDefaults& defaults)
{
    return { readSetting(defaults, SettingsKeys::accountFirstName),
        readSetting(defaults, SettingsKeys::accountLastName) };
}

QString saveNames(const QString& firstName, const QString& lastName, UserDefaults& defaults)
{
    const QString first = trimBlanks(firstName);
    const QString last = trimBlanks(lastName);
    // Resolved once for both writes, so the two names land under the same account.
    const QString scope = currentAccountScope(defaults);
    writeSetting(defaults, inScope(SettingsKeys::accountFirstName, scope), first);
    writeSetting(defaults, inScope(SettingsKeys::accountLastName, scope), last);
    // An empty part leaves the joining space at one end, and this trim drops it: "" and "Lee" give
    // "Lee", and two empty names give "".
    return trimBlanks(first + QLatin1Char(' ') + last);
}

QString initials(const QString& firstName, const std::optional<AuthUser>& user)
{
    QString taken;
    if (!firstName.isEmpty())
        taken = firstName.left(1);
    else if (user)
        taken = user->email.left(1);
    else
        taken = QStringLiteral("?");
    return taken.toUpper();
}

} // namespace AccountProfile
