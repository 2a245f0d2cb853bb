/*
 * Holds one browser sign-in at a time, with its state, verifier, start time and claimed mark under
 * one mutex. begin() replaces whatever was there, claim() gives the verifier to a single return,
 * and release() or finish() then reopens or ends the sign-in.
 */
#include "account/PendingSignIn.h"

#include "platform/Clock.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace {
constexpr QByteArray::Base64Options base64url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

// Random bytes from the system's source, in base64url.
QString randomText(int words)
{
    // Six words make 24 bytes, or 32 characters; eight make 32 bytes, or 43 characters without
    // padding.
    QByteArray bytes(words * 4, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), words);
    return QString::fromLatin1(bytes.toBase64(base64url));
}
} // namespace

PendingSignIn::PendingSignIn(Clock& clock)
    : m_clock(clock)
{
}

QString PendingSignIn::challengeOf(const QString& verifier)
{
    // The hash covers the verifier's text, not the random bytes behind it, as S256 demands.
    return QString::fromLatin1(
        QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256).toBase64(base64url));
}

PendingSignIn::Start PendingSignIn::begin()
{
    std::lock_guard lock(m_mutex);
    m_begunAt = m_clock.uptime();
    // 192 bits of state and 256 of verifier: neither can be guessed.
    m_state = randomText(6);
    m_verifier = randomText(8);
    m_claimed = false;
    return { m_state, challengeOf(m_verifier) };
}

bool PendingSignIn::withinWindow() const
{
    // The caller must hold m_mutex, which cannot be locked twice. Exactly 15 minutes still counts
    // as within.
    return m_begunAt && m_clock.uptime() - *m_begunAt <= window;
}

std::optional<PendingSignIn::Start> PendingSignIn::current() const
{
    std::lock_guard lock(m_mutex);
    if (!withinWindow())
        return std::nullopt;
    return Start { m_state, challengeOf(m_verifier) };
}

std::optional<QString> PendingSignIn::verifierFor(const QString& state) const
{
    std::lock_guard lock(m_mutex);
    if (!withinWindow() || state.isEmpty() || state != m_state)
        return std::nullopt;
    return m_verifier;
}

std::optional<QString> PendingSignIn::claim(const QString& state)
{
    std::lock_guard lock(m_mutex);
    if (!withinWindow() || m_claimed || state.isEmpty() || state != m_state)
        return std::nullopt;
    // Test and mark share one lock, so of two simultaneous returns only one gets the verifier.
    m_claimed = true;
    return m_verifier;
}

void PendingSignIn::release(const QString& state)
{
    std::lock_guard lock(m_mutex);
    // A late failure of an earlier sign-in must not reopen the claim of a newer one.
    if (state == m_state)
        m_claimed = false;
}

void PendingSignIn::finish(const QString& state)
{
    std::lock_guard lock(m_mutex);
    if (state != m_state)
        return;
    m_claimed = false;
    m_begunAt.reset();
    m_state.clear();
    m_verifier.clear();
}

bool PendingSignIn::isPending() const
{
    std::lock_guard lock(m_mutex);
    return withinWindow();
}
