/*
 * Decides from a request's method, path and headers whether its body may be read at all. The
 * handler runs before routing: it looks up the route's limits, then refuses an unsuitable chunked
 * body, a larger body without a known token, and a body over the limit, in that order. A request
 * that passes goes on to its ordinary handler, which still has to authenticate it.
 */
#include "RequestLimits.h"

#include "BackendContext.h"
#include "CurrentConnection.h"

#include <httplib.h>

#include <regex>

namespace RequestLimits {

Route routeOf(const std::string& method, const std::string& path)
{
    // Compiled once, since this runs for each request with a body; the id between the slashes is 1
    // to 128 characters long.
    static const std::regex audioUpload(R"(^/api/audios/[A-Za-z0-9._-]{1,128}/audio$)");
    if (method == "POST" && std::regex_match(path, audioUpload))
        return { audioBody, false, true };
    for (const char* open : { "/api/auth/signup", "/api/auth/login", "/login", "/api/improve/words", "/oauth/token",
             "/oauth/register", "/oauth/authorize" })
        if (path == open)
            return { openBody, true, false };
    if (path == "/api/asr")
        return { speechBody, false, false };
    if (path == "/api/feedback")
        return { feedbackBody, true, false };
    for (const char* bulk : { "/api/sync/sessions", "/api/audios/push", "/api/mcp/dictations", "/api/stats/lifetime" })
        if (path == bulk)
            return { bulkBody, false, false };
    // The defaults of Route: an ordinary body limit, a token needed for more than openBody, no
    // chunked body.
    return {};
}

} // namespace RequestLimits

namespace {
httplib::Server::HandlerResponse refuse(httplib::Response& response, int status, const QString& code)
{
    BackendHttp::replyError(response, status, code);
    // The body stays unread on the socket: the connection cannot carry another request.
    response.set_header("Connection", "close");
    CurrentConnection::closeAfterAnswer();
    return httplib::Server::HandlerResponse::Handled;
}
} // namespace

void installRequestLimits(httplib::Server& server, BackendContext& context)
{
    server.set_pre_routing_handler([&context](const httplib::Request& request, httplib::Response& response) {
        using RequestLimits::Route;
        const bool chunked = request.get_header_value("Transfer-Encoding").find("chunked") != std::string::npos;
        // A missing header reads as 0, so a request with neither header counts as having no body
        // and skips the checks.
        const uint64_t length = request.get_header_value<uint64_t>("Content-Length");
        if (!chunked && length == 0)
            return httplib::Server::HandlerResponse::Unhandled;
        const Route route = RequestLimits::routeOf(request.method, request.path);
        if (chunked && !route.streams)
            return refuse(response, 411, QStringLiteral("length_required"));
        // A body of up to 65536 bytes passes here without a token and is left to the route; one
        // byte more needs a token, as does a chunked body of any size.
        if (!route.open && (chunked || length > RequestLimits::openBody)) {
            const std::optional<QString> token = BackendHttp::bearerToken(request);
            const bool known = token
                && (context.accounts.accountForToken(*token)
                    || (request.path == "/mcp" && context.accounts.accountForMcpToken(*token)));
            if (!known)
                return refuse(response, 401, QStringLiteral("unauthorized"));
        }
        if (length > route.limit)
            return refuse(response, 413, QStringLiteral("payload_too_large"));
        return httplib::Server::HandlerResponse::Unhandled;
    });
}
