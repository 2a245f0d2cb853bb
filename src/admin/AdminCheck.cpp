/*
 * Looks an address up in a fixed list, ignoring surrounding spaces.
 */
#include "admin/AdminCheck.h"

const QStringList& administratorEmails()
{
    static const QStringList addresses { QStringLiteral("admin@quenvale.app"), QStringLiteral("dev@quenvale.app") };
    return addresses;
}

bool isAdminEmail(const std::optional<QString>& email)
{
    if (!email)
        return false;
    // The lookup is case-sensitive and the list lower case.
    const QString key = email->trimmed().toLower();
    return !key.isEmpty() && administratorEmails().contains(key);
}
