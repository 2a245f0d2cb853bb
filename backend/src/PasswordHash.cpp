/*
 * Hashes and checks passwords with libsodium inside one bounded queue shared by the whole process,
 * and makes bearer tokens and their digests. A sign-up takes its place in the queue and hashes in
 * a single call, while a sign-in first gets a turn from admit and later spends it in verify. The
 * queue's outcome is translated into this namespace's own status, so callers handle just that one.
 */
#include "PasswordHash.h"

#include <QCryptographicHash>

#include <sodium.h>

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {
// Built on the first call and shared by all callers from then on; the language makes that first
// construction safe between threads.
BoundedQueue& queue()
{
    static BoundedQueue hashes(std::chrono::seconds(PasswordHash::maxWaitSeconds), 0.1);
    return hashes;
}

// The processors this process may run on (a container's or a pinned service's share, not the machine's).
int processorsOfThisThread()
{
    // Pid 0 asks about the calling thread. If the call fails, the fallback may itself be 0 when
    // the count is unknown, which slotsFor raises to one slot.
    cpu_set_t set;
    CPU_ZERO(&set);
    return ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : int(std::thread::hardware_concurrency());
}

PasswordHash::Status statusOf(BoundedQueue::Status status)
{
    switch (status) {
    case BoundedQueue::Status::done:
        return PasswordHash::Status::done;
    case BoundedQueue::Status::late:
        return PasswordHash::Status::busy;
    case BoundedQueue::Status::gone:
    case BoundedQueue::Status::failed:
        break;
    }
    return PasswordHash::Status::failed;
}
} // namespace

// The division rounds down before the clamp: 2 processors give 0, raised to 1; 12 give 4; 64 give
// 21, cut to 8.
int PasswordHash::slotsFor(int processors)
{
    // With a hash on every processor a storm of sign-ins left other users' requests seconds behind; with a
    // third, sign-ins still came within the wait and everything else within a tenth of a second.
    return std::clamp(processors / 3, 1, 8);
}

std::optional<PasswordHash::Turn> PasswordHash::admit()
{
    return queue().admit(slotsFor(processorsOfThisThread()));
}

bool PasswordHash::initialize()
{
    // libsodium returns 1 when it was already initialised, so a repeated call counts as success
    // too.
    return sodium_init() >= 0;
}

PasswordHash::Status PasswordHash::hash(const QString& password, QString* result, const std::string& address)
{
    const QByteArray bytes = password.toUtf8();
    std::vector<BoundedQueue::Share> shares;
    if (!address.empty())
        shares.push_back({ "sign-up from " + address, signUpsPerAddress });
    BoundedQueue::Refusal refusal = BoundedQueue::Refusal::none;
    std::optional<Turn> turn = queue().admit(slotsFor(processorsOfThisThread()), shares, &refusal);
    if (!turn)
        return refusal == BoundedQueue::Refusal::overShare ? Status::overShare : Status::busy;
    return statusOf(queue().run(*turn, [&] {
        char out[crypto_pwhash_STRBYTES];
        if (crypto_pwhash_str(out, bytes.constData(), quint64(bytes.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                crypto_pwhash_MEMLIMIT_INTERACTIVE)
            != 0)
            return false;
        *result = QString::fromLatin1(out);
        return true;
    }));
}

PasswordHash::Status PasswordHash::verify(Turn& turn, const QString& hash, const QString& password, bool* matches)
{
    const QByteArray stored = hash.toLatin1();
    const QByteArray bytes = password.toUtf8();
    *matches = false;
    // A wrong password is still a finished check: the job returns true and the answer travels in
    // *matches alone.
    return statusOf(queue().run(turn, [&] {
        *matches = crypto_pwhash_str_verify(stored.constData(), bytes.constData(), quint64(bytes.size())) == 0;
        return true;
    }));
}

int PasswordHash::retryAfterSeconds()
{
    return queue().retryAfterSeconds();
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
