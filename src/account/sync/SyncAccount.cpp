/*
 * Keeps one process-wide token reader behind a mutex.
 */
#include "account/sync/SyncAccount.h"

#include <mutex>

namespace {
std::mutex& lock()
{
    static std::mutex mutex;
    return mutex;
}
SyncAccount::TokenProvider& provider()
{
    static SyncAccount::TokenProvider instance;
    return instance;
}
} // namespace

void SyncAccount::setTokenProvider(TokenProvider provider_)
{
    std::lock_guard guard(lock());
    provider() = std::move(provider_);
}

std::optional<QString> SyncAccount::authToken()
{
    // The reader is copied under the lock and called after its release, so a slow reader blocks
    // nobody and may itself call setTokenProvider without a deadlock.
    TokenProvider current;
    {
        std::lock_guard guard(lock());
        current = provider();
    }
    return current ? current() : std::nullopt;
}
