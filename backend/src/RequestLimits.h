#pragma once

#include <cstddef>
#include <string>

namespace httplib {
class Server;
}
struct BackendContext;

// How large a body each route takes, decided from the request's headers before any of the body is
// read: a body beyond its route's limit is answered 413, one sent without a valid token beyond the
// small limit of the open routes 401, and a chunked body (whose size is unknown) 411 except on the
// audio upload, which counts what it streams.
namespace RequestLimits {
inline constexpr std::size_t openBody = 64 * 1024; // sign-in, sign-up, the sign-in page, shared words
inline constexpr std::size_t feedbackBody = 256 * 1024;
inline constexpr std::size_t ordinaryBody = 1024 * 1024;
inline constexpr std::size_t bulkBody = 8 * 1024 * 1024; // batches: sessions, audio items, dictations, statistics
// A recognition: the program stops a dictation at two minutes and sends the clip as 16 kHz mono 16-bit WAV
// when its AAC form does not come out smaller, so its longest upload is 120 s × 32,000 bytes (3.84 MB) plus
// the form's few fields; the room above that is for a stop that comes a moment late.
inline constexpr std::size_t speechBody = 4 * 1024 * 1024;
inline constexpr std::size_t audioBody = 26214400;
inline constexpr std::size_t largestBody = audioBody;

struct Route {
    std::size_t limit = ordinaryBody;
    bool open = false; // taken without a token
    bool streams = false; // read as it arrives by the route itself
};
[[nodiscard]] Route routeOf(const std::string& method, const std::string& path);
} // namespace RequestLimits

void installRequestLimits(httplib::Server& server, BackendContext& context);
