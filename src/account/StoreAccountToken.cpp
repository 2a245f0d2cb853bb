/*
 * Asks the store again on each call and keeps no copy.
 */
#include "account/StoreAccountToken.h"

#include "account/AuthTokenStore.h"

std::optional<QString> StoreAccountToken::token() const
{
    return m_store.authToken();
}
