#pragma once

#include "core/AccountToken.h"

class AuthTokenStore;

// The token the account's store holds: the one every backend client of the program reads.
class StoreAccountToken final : public AccountToken {
public:
    explicit StoreAccountToken(AuthTokenStore& store)
        : m_store(store)
    {
    }
    [[nodiscard]] std::optional<QString> token() const override;

private:
    AuthTokenStore& m_store;
};
