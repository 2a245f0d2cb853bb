/*
 * Asks the token store afresh on each call, keeping no copy here.
 */
#include "admin/SignedInAdminAccount.h"

#include "account/AuthTokenStore.h"

std::optional<QString> SignedInAdminAccount::token() const
{
    return authToken();
}
