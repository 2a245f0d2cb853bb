#pragma once

#include "account/sync/UsageContext.h"
#include "core/AccountToken.h"

#include <memory>

class UserDefaults;

// The program's account as session sync reads it (its token), the account scope of the identity stored in defaults
// (which outlive it), and the dictation language of those settings.
class ProgramUsageContext final : public UsageContext {
public:
    ProgramUsageContext(std::shared_ptr<const AccountToken> token, const UserDefaults& defaults);
    [[nodiscard]] std::optional<QString> token() const override;
    [[nodiscard]] QString scope() const override;
    [[nodiscard]] QString locale() const override;
    [[nodiscard]] const std::shared_ptr<const AccountToken>& accountToken() const { return m_token; }

private:
    std::shared_ptr<const AccountToken> m_token;
    const UserDefaults& m_defaults;
};
