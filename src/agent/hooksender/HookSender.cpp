// qv-hook-send SOCKET KIND [PAYLOAD]
// Sends one bridge request line built from KIND, the hook's environment and the payload (PAYLOAD, or
// standard input), reads the one reply line and prints its hook output when there is one. Prints
// nothing and exits 0 in every other case, so the agent carries on as if no hook were installed.
#include "SocketPathLimit.h"

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// The variables the bridge reads to place the agent.
const char* const forwardedVariables[] = { "TERM_PROGRAM", "ITERM_SESSION_ID", "TERM_SESSION_ID", "TMUX_PANE", "TTY",
    "PWD", "QVPID", "QVHOST", "QVSTART", "TMUX" };

// Length of the valid UTF-8 sequence at s[i], or 0 when the bytes there are not one.
size_t utf8SequenceLength(const std::string& s, size_t i)
{
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    size_t n = 0;
    unsigned int minimum = 0, code = 0;
    if (c < 0x80)
        return 1;
    if ((c & 0xE0) == 0xC0) {
        n = 2;
        code = c & 0x1F;
        minimum = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        code = c & 0x0F;
        minimum = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        code = c & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (i + n > s.size())
        return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (b(i + k) & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return n;
}

// A JSON string literal; bytes that are not UTF-8 become U+FFFD so the line stays valid.
std::string jsonString(const std::string& text)
{
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (c == '\n') {
            out += "\\n";
            ++i;
        } else if (c == '\r') {
            out += "\\r";
            ++i;
        } else if (c == '\t') {
            out += "\\t";
            ++i;
        } else if (c < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
            ++i;
        } else {
            const size_t n = utf8SequenceLength(text, i);
            if (n == 0) {
                out += "\xEF\xBF\xBD";
                ++i;
            } else {
                out.append(text, i, n);
                i += n;
            }
        }
    }
    return out + "\"";
}

std::string readAll(int fd)
{
    std::string data;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        data.append(buffer, static_cast<size_t>(n));
    }
    return data;
}

bool sendAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool serverIsSameUser(int fd)
{
    ucred credentials {};
    socklen_t size = sizeof credentials;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == ::getuid();
}

// The hook output of a reply line: the "stdout" value when it is an object.
std::string hookOutput(const std::string& line)
{
    const std::string key = "\"stdout\":";
    const size_t at = line.find(key);
    const size_t close = line.find_last_of('}');
    if (at == std::string::npos || close == std::string::npos || close <= at)
        return {};
    std::string value = line.substr(at + key.size(), close - at - key.size());
    const size_t first = value.find_first_not_of(" \t");
    const size_t last = value.find_last_not_of(" \t");
    if (first == std::string::npos)
        return {};
    value = value.substr(first, last - first + 1);
    if (value.size() < 2 || value.front() != '{' || value.back() != '}')
        return {};
    return value;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 0;
    const std::string socketPath = argv[1];
    const std::string kind = argv[2];
    std::string payload = argc > 3 ? std::string(argv[3]) : readAll(STDIN_FILENO);
    // JSON needs no line breaks outside strings, and a raw one inside a string is not JSON anyway:
    // blanks keep the request on one line.
    for (char& c : payload)
        if (c == '\n' || c == '\r')
            c = ' ';
    if (payload.find_first_not_of(" \t") == std::string::npos)
        return 0;

    std::string line = "{\"qv\":1,\"kind\":" + jsonString(kind) + ",\"env\":{";
    bool first = true;
    for (const char* name : forwardedVariables) {
        const char* value = std::getenv(name);
        if (!value)
            continue;
        if (!first)
            line += ',';
        first = false;
        line += jsonString(name) + ":" + jsonString(value);
    }
    line += "},\"payload\":" + payload;
    if (const char* wait = std::getenv("QUENVALE_AGENT_WAIT"); wait && *wait) {
        char* end = nullptr;
        const double seconds = std::strtod(wait, &end);
        if (end && *end == '\0' && std::isfinite(seconds))
            line += ",\"waitSeconds\":" + std::to_string(seconds);
    }
    line += "}\n";

    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (socketPath.empty())
        return 0;
    if (socketPath.size() > size_t(maximumSocketPathBytes) || socketPath.size() >= sizeof address.sun_path) {
        std::fprintf(stderr, "qv-hook-send: socket path longer than %d bytes: %s\n", maximumSocketPathBytes,
            socketPath.c_str());
        return 0;
    }
    std::memcpy(address.sun_path, socketPath.data(), socketPath.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + socketPath.size() + 1);
    // A socket another user made at the path is treated as absent: the request would tell a
    // stranger about the agent, and its answer would decide the agent's permissions.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || !serverIsSameUser(fd)
        || !sendAll(fd, line)) {
        ::close(fd);
        return 0;
    }

    // A held permission request may take up to an hour; the agent's own hook time-out is shorter.
    std::string reply;
    char buffer[4096];
    for (;;) {
        pollfd pfd { fd, POLLIN, 0 };
        const int ready = ::poll(&pfd, 1, 3700 * 1000);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        reply.append(buffer, static_cast<size_t>(n));
        if (reply.find('\n') != std::string::npos)
            break;
    }
    ::close(fd);
    const size_t end = reply.find('\n');
    if (end == std::string::npos)
        return 0; // a reply without its line end is not a whole reply
    const std::string output = hookOutput(reply.substr(0, end));
    if (!output.empty()) {
        std::fwrite(output.data(), 1, output.size(), stdout);
        std::fputc('\n', stdout);
    }
    return 0;
}
