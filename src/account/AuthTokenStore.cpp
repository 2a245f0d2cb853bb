#include "account/AuthTokenStore.h"

#include "core/SettingsKeys.h"

#include "platform/AppPaths.h"
#include "platform/DispatchQueue.h"
#include "platform/MainThread.h"
#include "platform/Log.h"
#include "platform/OwnerOnlyFileSecretStore.h"
#include "platform/SecretStore.h"
#include "platform/UserDefaults.h"

#include <QStringDecoder>

#include <future>
#include <utility>

namespace {
constexpr std::chrono::milliseconds kMainThreadWait { 2000 };
} // namespace

AuthTokenStore::AuthTokenStore(Opener opener)
    : m_opener(std::move(opener))
    , m_storeQueue(std::make_unique<DispatchQueue>(QStringLiteral("quenvale.auth-token-store")))
{
}

AuthTokenStore::~AuthTokenStore() = default;

void AuthTokenStore::drain()
{
    m_storeQueue->sync([] {});
}

AuthTokenStore& AuthTokenStore::shared()
{
    static AuthTokenStore* store = [] {
        Opener opener;
        if (qEnvironmentVariable("QUENVALE_REAL_KEYCHAIN") == QStringLiteral("1")) {
            opener = [] {
                return std::make_shared<OwnerOnlyFileSecretStore>(
                    applicationSupportDirectory() + QStringLiteral("/secrets"));
            };
        }
        return new AuthTokenStore(std::move(opener));
    }();
    return *store;
}

void AuthTokenStore::setOpener(Opener opener)
{
    std::lock_guard guard(m_storeLock);
    m_opener = std::move(opener);
    m_store.reset();
}

bool AuthTokenStore::usesRealKeychain() const
{
    std::lock_guard guard(m_storeLock);
    return bool(m_opener);
}

std::shared_ptr<SecretStore> AuthTokenStore::persistentStore()
{
    std::lock_guard guard(m_storeLock);
    if (!m_store && m_opener)
        m_store = m_opener();
    return m_store;
}

AuthTokenStore::KeyringState AuthTokenStore::keyringState() const
{
    std::lock_guard guard(m_lock);
    return m_state;
}

void AuthTokenStore::setState(KeyringState state)
{
    {
        std::lock_guard guard(m_lock);
        if (m_state == state)
            return;
        m_state = state;
    }
    Q_EMIT keyringStateChanged(state);
}

std::optional<QString> AuthTokenStore::authToken()
{
    {
        std::lock_guard guard(m_lock);
        if (m_cache == Cache::loadedWithToken)
            return m_token;
        if (m_cache == Cache::loadedWithoutToken)
            return std::nullopt;
        // The store's queue is held by the prompt: waiting behind it would freeze the reader for as long.
        if (m_state == KeyringState::waitingForUnlock)
            return std::nullopt;
    }
    if (isMainThread()) {
        // The store answers at once, but an unlock prompt would freeze the window for as long as it is
        // open: past a short wait the main thread goes on without the token, which arrives in the
        // background for the next reader.
        auto answer = std::make_shared<std::promise<std::optional<QString>>>();
        std::future<std::optional<QString>> future = answer->get_future();
        if (!m_storeQueue->async([this, answer] { answer->set_value(load()); }))
            return std::nullopt;
        if (future.wait_for(kMainThreadWait) == std::future_status::ready)
            return future.get();
        qv::log(QStringLiteral("auth keychain: il portachiavi non risponde subito (sblocco?), il token arriva dopo"));
        return std::nullopt;
    }
    std::optional<QString> token;
    if (!m_storeQueue->sync([this, &token] { token = load(); }))
        return std::nullopt;
    return token;
}

std::optional<QString> AuthTokenStore::load()
{
    {
        std::lock_guard guard(m_lock);
        if (m_cache == Cache::loadedWithToken)
            return m_token;
        if (m_cache == Cache::loadedWithoutToken)
            return std::nullopt;
    }
    const std::shared_ptr<SecretStore> store = persistentStore();
    if (!store)
        return std::nullopt;
    SecretStore::ReadResult read;
    const bool locked = store->needsUnlock(service, account, false);
    bool prompt = false;
    if (locked) {
        std::lock_guard guard(m_lock);
        prompt = std::exchange(m_readMayPrompt, false);
    }
    if (prompt) {
        qv::log(QStringLiteral("auth keychain: il portachiavi è bloccato, chiedo di sbloccarlo"));
        setState(KeyringState::waitingForUnlock);
        read = store->read(service, account);
        setState(read.status == SecretStore::ReadStatus::failed ? KeyringState::stayedLocked : KeyringState::ready);
    } else if (locked) {
        // Past the one prompt of the action, a locked store fails at once instead of prompting again.
        read = store->readWithoutPrompt(service, account);
    } else {
        read = store->read(service, account);
        if (read.status != SecretStore::ReadStatus::failed && keyringState() == KeyringState::stayedLocked)
            setState(KeyringState::ready); // unlocked some other way since
    }
    if (read.status == SecretStore::ReadStatus::failed) {
        // A locked or refused store is not remembered: the next reader asks again (without a prompt).
        qv::log(QStringLiteral("auth keychain: lettura del token fallita (%1)").arg(read.error));
        return std::nullopt;
    }
    std::optional<QString> token;
    if (read.status == SecretStore::ReadStatus::found) {
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder.decode(read.data);
        if (!decoder.hasError() && !text.isEmpty())
            token = text;
    }
    std::lock_guard guard(m_lock);
    // A save or a removal while the store was read is newer than what was read.
    if (m_cache != Cache::notLoaded)
        return m_cache == Cache::loadedWithToken ? std::optional<QString>(m_token) : std::nullopt;
    m_cache = token ? Cache::loadedWithToken : Cache::loadedWithoutToken;
    m_token = token.value_or(QString());
    return token;
}

bool AuthTokenStore::saveAuthToken(const QString& token)
{
    if (const std::shared_ptr<SecretStore> store = persistentStore()) {
        {
            std::lock_guard guard(m_lock);
            m_cache = Cache::loadedWithoutToken;
            m_token.clear();
        }
        bool saved = false;
        m_storeQueue->sync([this, &store, &token, &saved] {
            // A sign-in is an action of its own: it may prompt once, whatever the reads did before.
            const bool locked = store->needsUnlock(service, account, true);
            if (locked)
                setState(KeyringState::waitingForUnlock);
            // The write replaces the token whole; nothing is removed first, so a write the disk or the keyring
            // refuses leaves the token that was there.
            QString error;
            saved = store->write(service, account, token.toUtf8(), &error);
            if (!saved)
                qv::log(QStringLiteral("auth keychain: salvataggio token fallito (%1)").arg(error));
            // Saved while the keyring stays locked: the store behind it took the token.
            const bool keptOutside = locked && saved && store->needsUnlock(service, account, true);
            setState(keptOutside ? KeyringState::keptOutside : KeyringState::ready);
        });
        if (!saved) {
            std::lock_guard guard(m_lock);
            m_cache = Cache::notLoaded; // the next read finds what the store still holds
            return false;
        }
    }
    std::lock_guard guard(m_lock);
    m_cache = Cache::loadedWithToken;
    m_token = token;
    return true;
}

void AuthTokenStore::deleteAuthToken()
{
    {
        std::lock_guard guard(m_lock);
        m_cache = Cache::loadedWithoutToken;
        m_token.clear();
    }
    if (const std::shared_ptr<SecretStore> store = persistentStore())
        m_storeQueue->async([store] { store->remove(service, account); });
}

std::optional<QString> authToken()
{
    return AuthTokenStore::shared().authToken();
}
bool saveAuthToken(const QString& token)
{
    return AuthTokenStore::shared().saveAuthToken(token);
}
void deleteAuthToken()
{
    AuthTokenStore::shared().deleteAuthToken();
}
bool usesRealKeychain()
{
    return AuthTokenStore::shared().usesRealKeychain();
}

void storeAccountIdentity(const QString& id, const QString& email, UserDefaults& defaults)
{
    const QString given = email.trimmed().toLower();
    const QString stored = readSetting(defaults, SettingsKeys::authEmail).trimmed().toLower();
    if (!id.isEmpty())
        writeSetting(defaults, SettingsKeys::authUserId, id);
    else if (!given.isEmpty() && !stored.isEmpty() && given != stored)
        removeSetting(defaults, SettingsKeys::authUserId);
    writeSetting(defaults, SettingsKeys::authEmail, email);
}
