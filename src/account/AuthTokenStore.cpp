#include "account/AuthTokenStore.h"

#include "platform/AppPaths.h"
#include "platform/Log.h"
#include "platform/OwnerOnlyFileSecretStore.h"
#include "platform/SecretStore.h"
#include "platform/UserDefaults.h"

#include <QStringDecoder>

AuthTokenStore::AuthTokenStore(Opener opener)
    : m_opener(std::move(opener))
{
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

std::optional<QString> AuthTokenStore::authToken()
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
    const SecretStore::ReadResult read = store->read(service, account);
    if (read.status == SecretStore::ReadStatus::failed) {
        // A locked or refused store is not remembered: the next reader asks again.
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
    m_cache = token ? Cache::loadedWithToken : Cache::loadedWithoutToken;
    m_token = token.value_or(QString());
    return token;
}

bool AuthTokenStore::saveAuthToken(const QString& token)
{
    if (const std::shared_ptr<SecretStore> store = persistentStore()) {
        deleteAuthToken();
        QString error;
        if (!store->write(service, account, token.toUtf8(), &error)) {
            qv::log(QStringLiteral("auth keychain: salvataggio token fallito (%1)").arg(error));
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
    if (const std::shared_ptr<SecretStore> store = persistentStore())
        store->remove(service, account);
    std::lock_guard guard(m_lock);
    m_cache = Cache::loadedWithoutToken;
    m_token.clear();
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
    const QString stored = defaults.stringValue(QStringLiteral("authEmail")).value_or(QString()).trimmed().toLower();
    if (!id.isEmpty())
        defaults.set(QStringLiteral("authUserId"), id);
    else if (!given.isEmpty() && !stored.isEmpty() && given != stored)
        defaults.remove(QStringLiteral("authUserId"));
    defaults.set(QStringLiteral("authEmail"), email);
}
