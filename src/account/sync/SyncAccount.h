#pragma once

#include <QString>

#include <functional>
#include <optional>

// The signed-in account's bearer token as session sync and the usage ping read it. The account session
// installs its reader at launch; until then nobody counts as signed in.
namespace SyncAccount {
using TokenProvider = std::function<std::optional<QString>()>;
void setTokenProvider(TokenProvider provider);
[[nodiscard]] std::optional<QString> authToken();
} // namespace SyncAccount
