#pragma once

#include "account/sync/UsageContext.h"
#include "core/AccountToken.h"

#include <memory>

// The program's account as session sync reads it (its token), the account scope of the stored identity, and the
// dictation language of the settings.
class ProgramUsageContext final : public UsageContext {
public:
    explicit ProgramUsageContext(std::shared_ptr<const AccountToken> token);
    [[nodiscard]] std::optional<QString> token() const override;
    [[nodiscard]] QString scope() const override;
    [[nodiscard]] QString locale() const override;
    [[nodiscard]] const std::shared_ptr<const AccountToken>& accountToken() const { return m_token; }

private:
    std::shared_ptr<const AccountToken> m_token;
};
