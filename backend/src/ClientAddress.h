#pragma once

#include <optional>
#include <string>

namespace httplib {
struct Request;
}

// Who sent a request, for the limits kept per address. Behind a reverse proxy every connection comes from
// the proxy: only when the connection is the trusted proxy's does the last hop of its X-Forwarded-For (the
// address the proxy itself saw; earlier hops are whatever the client wrote) name the client.
namespace ClientAddress {
[[nodiscard]] std::string of(const httplib::Request& request, const std::string& trustedProxy);
// The same from the connection's address and the header's value.
[[nodiscard]] std::string of(
    const std::string& connection, const std::string& forwardedFor, const std::string& trustedProxy);
// An IPv4 or IPv6 address in the form the server reports connections in; none for anything else.
[[nodiscard]] std::optional<std::string> canonical(const std::string& text);
} // namespace ClientAddress
