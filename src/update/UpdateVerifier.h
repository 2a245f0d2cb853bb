#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The checks a downloaded release passes before anything of it is unpacked: its size, its SHA-256 and
// an Ed25519 signature (pre-hashed form, so the file is read once, streamed, in constant memory) by
// the release key built into the program.
namespace UpdateVerifier {

enum class Failure { unreadable, size, hashMissing, hash, signature };

inline constexpr int publicKeyBytes = 32;
inline constexpr int signatureBytes = 64;

// The public key the program trusts, set once at start from the build (empty: no release verifies).
void setTrustedKey(const QByteArray& publicKey);
[[nodiscard]] QByteArray trustedKey();
// A key written as 64 hexadecimal digits; nothing when it is not one.
[[nodiscard]] std::optional<QByteArray> keyFromHex(const QByteArray& hex);

// Lower-case hexadecimal, two digits per byte.
[[nodiscard]] QString sha256Hex(const QByteArray& digest);

// Size first, then a hash must be given, then one pass computes the hash and the signature's digest.
// The expected hash is compared case-blind but otherwise as given (not trimmed).
[[nodiscard]] std::optional<Failure> verify(const QString& path, qint64 expectedSize,
    const std::optional<QString>& expectedSha256, const QByteArray& signature, const QByteArray& publicKey);

// Signs a file the same way (release tools and tests); nothing when the secret key is not 64 bytes.
[[nodiscard]] std::optional<QByteArray> signFile(const QString& path, const QByteArray& secretKey);
// A key pair from a 32-byte seed: (public, secret).
[[nodiscard]] std::pair<QByteArray, QByteArray> keyPairFromSeed(const QByteArray& seed);

} // namespace UpdateVerifier
