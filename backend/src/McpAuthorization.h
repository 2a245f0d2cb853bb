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
// "http://" and the Host the request was sent to: the address the assistant reached.
[[nodiscard]] QString origin(const httplib::Request& request);
// 401 with the header that tells an assistant where to learn how to get a token.
void challenge(const httplib::Request& request, httplib::Response& response);
// The account behind the request's token; otherwise the challenge is answered and none given.
[[nodiscard]] std::optional<AccountStore::Account> authenticate(
    BackendContext& context, const httplib::Request& request, httplib::Response& response);
} // namespace McpAuthorization
