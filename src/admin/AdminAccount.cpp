/*
 * Answers each token request with none and logs it.
 */
#include "admin/AdminAccount.h"

#include "platform/Log.h"

std::optional<QString> NullAdminAccount::token() const
{
    qv::log(QStringLiteral("admin: nessun account collegato, nessun token"));
    return std::nullopt;
}
