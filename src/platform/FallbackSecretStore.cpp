/*
 * Joins two secret stores into one: reads ask the preferred store first and the fallback second,
 * and a write goes to the fallback only when the preferred store refuses it. After a successful
 * write the other store is told to drop its copy, so that the read order cannot bring back an
 * older value. Both stores must be given, since the methods call them directly.
 */
#include "platform/FallbackSecretStore.h"

#include "platform/Log.h"

FallbackSecretStore::FallbackSecretStore(std::shared_ptr<SecretStore> preferred, std::shared_ptr<SecretStore> fallback)
    : m_preferred(std::move(preferred))
    , m_fallback(std::move(fallback))
{
}

QString FallbackSecretStore::describe() const
{
    return m_preferred->describe() + QStringLiteral(", altrimenti ") + m_fallback->describe();
}

SecretStore::ReadResult FallbackSecretStore::read(const QString& service, const QString& account)
{
    return either(m_preferred->read(service, account), m_fallback, service, account);
}

SecretStore::ReadResult FallbackSecretStore::readWithoutPrompt(const QString& service, const QString& account)
{
    return either(m_preferred->readWithoutPrompt(service, account), m_fallback, service, account);
}

bool FallbackSecretStore::needsUnlock(const QString& service, const QString& account, bool forWriting)
{
    return m_preferred->needsUnlock(service, account, forWriting);
}

SecretStore::ReadResult FallbackSecretStore::either(const ReadResult& preferred,
    const std::shared_ptr<SecretStore>& file, const QString& service, const QString& account)
{
    if (preferred.status == ReadStatus::found)
        return preferred;
    const ReadResult fallback = file->readWithoutPrompt(service, account);
    // The file's answer stands if it has the secret or the service plainly has none; a locked
    // service and a file without the secret give the service's failure.
    if (fallback.status == ReadStatus::found || preferred.status == ReadStatus::notFound)
        return fallback;
    return preferred;
}

bool FallbackSecretStore::write(const QString& service, const QString& account, const QByteArray& data, QString* error)
{
    // Kept apart from error: when both stores refuse, the caller gets the file's reason and the
    // service's goes to the log.
    QString refusal;
    if (m_preferred->write(service, account, data, &refusal)) {
        // One place only: a copy left in the file would outlive a later change in the service.
        m_fallback->remove(service, account);
        return true;
    }
    qv::log(QStringLiteral("auth keychain: %1 ha rifiutato il salvataggio (%2); il token va in un %3")
                .arg(m_preferred->describe(), refusal, m_fallback->describe()));
    if (!m_fallback->write(service, account, data, error))
        return false;
    // One place only: an older copy the service still holds would be read before the file's.
    m_preferred->remove(service, account);
    return true;
}

bool FallbackSecretStore::remove(const QString& service, const QString& account)
{
    // Both removals run before the results are joined; a direct && would skip the file when the
    // service fails.
    const bool preferred = m_preferred->remove(service, account);
    const bool fallback = m_fallback->remove(service, account);
    return preferred && fallback;
}
