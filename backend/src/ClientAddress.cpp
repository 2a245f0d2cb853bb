#include "ClientAddress.h"

#include <httplib.h>

#include <arpa/inet.h>

#include <algorithm>

namespace ClientAddress {

std::string of(const httplib::Request& request, const std::string& trustedProxy)
{
    // The last of the header lines, should the proxy have added a line of its own rather than extended one.
    std::string forwarded;
    const size_t lines = request.get_header_value_count("X-Forwarded-For");
    if (lines > 0)
        forwarded = request.get_header_value("X-Forwarded-For", lines - 1);
    return of(request.remote_addr, forwarded, trustedProxy);
}

std::string of(const std::string& connection, const std::string& forwardedFor, const std::string& trustedProxy)
{
    if (trustedProxy.empty() || connection != trustedProxy)
        return connection;
    const size_t comma = forwardedFor.rfind(',');
    std::string last = comma == std::string::npos ? forwardedFor : forwardedFor.substr(comma + 1);
    const auto blank = [](unsigned char c) { return c == ' ' || c == '\t'; };
    last.erase(last.begin(), std::find_if_not(last.begin(), last.end(), blank));
    last.erase(std::find_if_not(last.rbegin(), last.rend(), blank).base(), last.end());
    // A proxy that forwarded nothing usable leaves the request its own: one bucket, never a free one.
    return canonical(last).value_or(connection);
}

std::optional<std::string> canonical(const std::string& text)
{
    char out[INET6_ADDRSTRLEN] = {};
    in_addr v4 {};
    if (::inet_pton(AF_INET, text.c_str(), &v4) == 1 && ::inet_ntop(AF_INET, &v4, out, sizeof out))
        return std::string(out);
    in6_addr v6 {};
    if (::inet_pton(AF_INET6, text.c_str(), &v6) == 1 && ::inet_ntop(AF_INET6, &v6, out, sizeof out))
        return std::string(out);
    return std::nullopt;
}

} // namespace ClientAddress
