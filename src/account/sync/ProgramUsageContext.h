#pragma once

#include "account/sync/UsageContext.h"

// The program's account as session sync reads it (its token), the account scope of the stored identity, and the
// dictation language of the settings.
class ProgramUsageContext final : public UsageContext {
public:
    [[nodiscard]] std::optional<QString> token() const override;
    [[nodiscard]] QString scope() const override;
    [[nodiscard]] QString locale() const override;
};
