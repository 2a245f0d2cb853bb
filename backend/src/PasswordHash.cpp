#include "PasswordHash.h"

#include "CurrentConnection.h"

#include <QCryptographicHash>

#include <sodium.h>

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {
using Clock = std::chrono::steady_clock;

// The hashes running and waiting, and how long one takes here lately: from these a request knows at once
// whether its turn would come within the longest wait.
class HashQueue final {
public:
    // Runs the work in a free slot; busy when the turn would come too late, failed when the client left.
    template <typename Work> PasswordHash::Status run(Work work)
    {
        std::unique_lock lock(m_mutex);
        m_slots = processorsOfThisThread();
        if (expectedWaitLocked() > PasswordHash::maxWaitSeconds)
            return PasswordHash::Status::busy;
        ++m_waiting;
        const bool turn = m_free.wait_until(lock, Clock::now() + std::chrono::seconds(PasswordHash::maxWaitSeconds),
            [this] { return m_running < m_slots; });
        --m_waiting;
        if (!turn)
            return PasswordHash::Status::busy;
        // Nobody would read the answer.
        if (CurrentConnection::clientGone())
            return PasswordHash::Status::failed;
        ++m_running;
        lock.unlock();
        const auto started = Clock::now();
        const bool ok = work();
        const double took = std::chrono::duration<double>(Clock::now() - started).count();
        lock.lock();
        --m_running;
        m_seconds = m_seconds * 0.8 + took * 0.2;
        lock.unlock();
        m_free.notify_one();
        return ok ? PasswordHash::Status::done : PasswordHash::Status::failed;
    }

    int retryAfterSeconds()
    {
        std::lock_guard guard(m_mutex);
        return std::max(1, int(std::ceil(expectedWaitLocked())));
    }

private:
    // Seconds until one more request would start: the queue ahead of it drains a slot's worth at a time.
    double expectedWaitLocked() const
    {
        const int ahead = m_running + m_waiting - m_slots + 1;
        return ahead <= 0 ? 0.0 : std::ceil(double(ahead) / m_slots) * m_seconds;
    }

    // As many hashes at once as the processors this process may run on (a container's or a pinned
    // service's share, not the machine's): more would only slow each other past the clients' patience.
    static int processorsOfThisThread()
    {
        cpu_set_t set;
        CPU_ZERO(&set);
        const int allowed = ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set)
                                                                          : int(std::thread::hardware_concurrency());
        return std::clamp(allowed, 2, 8);
    }

    int m_slots = 2;
    std::mutex m_mutex;
    std::condition_variable m_free;
    int m_running = 0;
    int m_waiting = 0;
    double m_seconds = 0.1; // a hash on an ordinary machine, until measured
};

HashQueue& queue()
{
    static HashQueue hashes;
    return hashes;
}
} // namespace

bool PasswordHash::initialize()
{
    return sodium_init() >= 0;
}

PasswordHash::Status PasswordHash::hash(const QString& password, QString* result)
{
    const QByteArray bytes = password.toUtf8();
    return queue().run([&] {
        char out[crypto_pwhash_STRBYTES];
        if (crypto_pwhash_str(out, bytes.constData(), quint64(bytes.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                crypto_pwhash_MEMLIMIT_INTERACTIVE)
            != 0)
            return false;
        *result = QString::fromLatin1(out);
        return true;
    });
}

PasswordHash::Status PasswordHash::verify(const QString& hash, const QString& password, bool* matches)
{
    const QByteArray stored = hash.toLatin1();
    const QByteArray bytes = password.toUtf8();
    *matches = false;
    return queue().run([&] {
        *matches = crypto_pwhash_str_verify(stored.constData(), bytes.constData(), quint64(bytes.size())) == 0;
        return true;
    });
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
