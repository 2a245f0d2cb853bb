#pragma once

#include "AccountStore.h"

#include <QString>

#include <optional>

namespace httplib {
struct Request;
struct Response;
} // namespace httplib
struct BackendContext;

// Who may use /mcp: an assistant with a token from the authorization routes (McpOAuthRoutes), or the
// program itself with the account's token.
namespace McpAuthorization {
// The service's public address (--public-url, else where it listens): never what a request's Host
// header claims, which anyone can set.
[[nodiscard]] QString origin(const BackendContext& context);
// 401 with the header that tells an assistant where to learn how to get a token.
void challenge(const BackendContext& context, httplib::Response& response);
// The account behind the request's token; otherwise the challenge is answered and none given.
[[nodiscard]] std::optional<AccountStore::Account> authenticate(
    BackendContext& context, const httplib::Request& request, httplib::Response& response);
} // namespace McpAuthorization
