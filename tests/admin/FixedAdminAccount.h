#pragma once

#include "admin/AdminAccount.h"

// An account signed in with a given token.
class FixedAdminAccount final : public AdminAccount {
public:
    explicit FixedAdminAccount(QString token)
        : m_token(std::move(token))
    {
    }
    [[nodiscard]] std::optional<QString> token() const override { return m_token; }

private:
    QString m_token;
};
