#include "PasswordHash.h"

#include <QCryptographicHash>

#include <sodium.h>

#include <algorithm>
#include <semaphore>
#include <thread>

namespace {
// Each hash holds 64 MiB while it runs: however many requests arrive at once, only a few hash together.
std::counting_semaphore<64>& hashing()
{
    static std::counting_semaphore<64> slots(std::ptrdiff_t(std::clamp(std::thread::hardware_concurrency(), 2u, 8u)));
    return slots;
}

struct HashSlot {
    HashSlot() { hashing().acquire(); }
    ~HashSlot() { hashing().release(); }
    HashSlot(const HashSlot&) = delete;
    HashSlot& operator=(const HashSlot&) = delete;
};
} // namespace

bool PasswordHash::initialize()
{
    return sodium_init() >= 0;
}

std::optional<QString> PasswordHash::hash(const QString& password)
{
    const QByteArray bytes = password.toUtf8();
    const HashSlot slot;
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, bytes.constData(), quint64(bytes.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
            crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        return std::nullopt;
    return QString::fromLatin1(out);
}

bool PasswordHash::verify(const QString& hash, const QString& password)
{
    const QByteArray stored = hash.toLatin1();
    const QByteArray bytes = password.toUtf8();
    const HashSlot slot;
    return crypto_pwhash_str_verify(stored.constData(), bytes.constData(), quint64(bytes.size())) == 0;
}

QString PasswordHash::newToken()
{
    unsigned char random[32];
    randombytes_buf(random, sizeof random);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(random), sizeof random).toHex());
}

QString PasswordHash::tokenDigest(const QString& token)
{
    return QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}
