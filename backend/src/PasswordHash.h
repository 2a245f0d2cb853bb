#pragma once

#include "BoundedQueue.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>

// Passwords are kept only as libsodium's Argon2id strings (salt and cost inside the string). Each hash
// holds 64 MiB and a core for a while, so only a few run at once (a third of the processors the service
// may use: the rest stay free for everybody else's requests) and the rest wait in a short queue: a
// request that would wait longer than maxWait is refused at once (the client is told when to try again),
// and one whose client hung up while it waited is dropped before its hash starts.
namespace PasswordHash {
enum class Status {
    done,
    busy, // the queue is full: try again after retryAfterSeconds()
    overShare, // the owner named holds its share of the queue already: try again after retryAfterSeconds()
    failed, // out of memory, or the client is gone
};
inline constexpr int maxWaitSeconds = 3;

// A place in the hashing queue, taken before anything else the request does (a database lock held while
// waiting for the queue's answer would stall every other request); given back when it goes unused.
using Turn = BoundedQueue::Turn;

// Must be called once before any other function; false when the library cannot start.
[[nodiscard]] bool initialize();
// A place in the queue; none when its turn would come later than maxWaitSeconds (busy).
[[nodiscard]] std::optional<Turn> admit();
// A new account's hash from that address, which holds at most signUpsPerAddress places in the queue at once (so
// one address cannot fill it with sign-ups); no address: no share applies.
inline constexpr int signUpsPerAddress = 2;
[[nodiscard]] Status hash(const QString& password, QString* result, const std::string& address = {});
// *matches tells whether the password is the one of the hash; meaningful when done. The turn is used up.
[[nodiscard]] Status verify(Turn& turn, const QString& hash, const QString& password, bool* matches);
// How many hashes run at once for this many processors.
[[nodiscard]] int slotsFor(int processors);
// When a refused request should come back: about when the queue will have room.
[[nodiscard]] int retryAfterSeconds();
// A random bearer token: 32 bytes, hexadecimal.
[[nodiscard]] QString newToken();
// How a token is stored: its SHA-256, so a copy of the database holds no usable token.
[[nodiscard]] QString tokenDigest(const QString& token);
} // namespace PasswordHash
