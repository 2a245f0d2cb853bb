/*
 * Checks a file on disk against an announced size, SHA-256 and Ed25519 signature, and makes such
 * signatures. Checking and signing both stream the file through the same digest loop, so they
 * cover the same bytes in the same way. The first check that does not hold decides the Failure.
 * The trusted key is shared by the whole process behind a mutex; verify does not read it and works
 * with the key its caller passes.
 */
#include "update/UpdateVerifier.h"
#include "platform/FileOpening.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <sodium.h>

#include <mutex>

namespace {
std::mutex keyMutex;
QByteArray keyValue;

bool sodiumReady()
{
    // The static runs sodium_init once, even when two threads arrive together. It returns 1 if the
    // library was already initialised, so only a negative result is a failure.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

constexpr qint64 chunkBytes = 1 << 20;

// Feeds every chunk of the file to both digests; false when the file cannot be read whole.
bool digest(const QString& path, QCryptographicHash* hash, crypto_sign_state* state)
{
    const std::unique_ptr<QFile> file = openFileForReading(path);
    if (!file)
        return false;
    QByteArray buffer(chunkBytes, Qt::Uninitialized);
    for (;;) {
        const qint64 read = file->read(buffer.data(), chunkBytes);
        // An error must stay apart from the end of the file, or a partly read file would count as
        // a whole one.
        if (read < 0)
            return false;
        if (read == 0)
            return true;
        // Signing passes no hash, since it needs only the signature's state.
        if (hash)
            hash->addData(QByteArrayView(buffer.constData(), read));
        crypto_sign_update(
            state, reinterpret_cast<const unsigned char*>(buffer.constData()), static_cast<unsigned long long>(read));
    }
}
} // namespace

void UpdateVerifier::setTrustedKey(const QByteArray& publicKey)
{
    std::lock_guard guard(keyMutex);
    keyValue = publicKey;
}

QByteArray UpdateVerifier::trustedKey()
{
    std::lock_guard guard(keyMutex);
    return keyValue;
}

std::optional<QByteArray> UpdateVerifier::keyFromHex(const QByteArray& hex)
{
    if (hex.size() != publicKeyBytes * 2)
        return std::nullopt;
    // QByteArray::fromHex skips characters that are not hexadecimal instead of failing, so each
    // one is checked first.
    for (const char c : hex)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    return QByteArray::fromHex(hex);
}

QString UpdateVerifier::sha256Hex(const QByteArray& digest)
{
    return QString::fromLatin1(digest.toHex());
}

std::optional<UpdateVerifier::Failure> UpdateVerifier::verify(const QString& path, qint64 expectedSize,
    const std::optional<QString>& expectedSha256, const QByteArray& signature, const QByteArray& publicKey)
{
    const QFileInfo info(path);
    if (!info.exists())
        return Failure::unreadable;
    if (info.size() != expectedSize)
        return Failure::size;
    const QString expected = expectedSha256.value_or(QString()).toLower();
    // An absent hash and an empty one end the same way.
    if (expected.isEmpty())
        return Failure::hashMissing;
    if (!sodiumReady())
        return Failure::signature;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    crypto_sign_state state;
    crypto_sign_init(&state);
    if (!digest(path, &hash, &state))
        return Failure::unreadable;
    if (sha256Hex(hash.result()) != expected)
        return Failure::hash;
    // The library takes bare pointers and reads fixed lengths from them, so the sizes must be
    // right before the call. An empty key ends here as a signature failure.
    if (signature.size() != signatureBytes || publicKey.size() != publicKeyBytes)
        return Failure::signature;
    QByteArray signatureCopy = signature;
    const int verdict = crypto_sign_final_verify(&state, reinterpret_cast<unsigned char*>(signatureCopy.data()),
        reinterpret_cast<const unsigned char*>(publicKey.constData()));
    if (verdict != 0)
        return Failure::signature;
    return std::nullopt;
}

std::optional<QByteArray> UpdateVerifier::signFile(const QString& path, const QByteArray& secretKey)
{
    if (!sodiumReady() || secretKey.size() != crypto_sign_SECRETKEYBYTES)
        return std::nullopt;
    crypto_sign_state state;
    crypto_sign_init(&state);
    if (!digest(path, nullptr, &state))
        return std::nullopt;
    QByteArray signature(signatureBytes, Qt::Uninitialized);
    // The null argument is the optional output for the signature's length, which is fixed.
    crypto_sign_final_create(&state, reinterpret_cast<unsigned char*>(signature.data()), nullptr,
        reinterpret_cast<const unsigned char*>(secretKey.constData()));
    return signature;
}

std::pair<QByteArray, QByteArray> UpdateVerifier::keyPairFromSeed(const QByteArray& seed)
{
    QByteArray publicKey(crypto_sign_PUBLICKEYBYTES, Qt::Uninitialized);
    QByteArray secretKey(crypto_sign_SECRETKEYBYTES, Qt::Uninitialized);
    // A seed of the wrong length gives a pair of empty arrays.
    if (!sodiumReady() || seed.size() != crypto_sign_SEEDBYTES)
        return {};
    crypto_sign_seed_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
        reinterpret_cast<unsigned char*>(secretKey.data()), reinterpret_cast<const unsigned char*>(seed.constData()));
    return { publicKey, secretKey };
}
