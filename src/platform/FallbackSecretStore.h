#pragma once

#include "platform/SecretStore.h"

#include <memory>

// The desktop's Secret Service with the owner-only file behind it. A Secret Service that answers may
// still refuse a write (no login collection, a locked one, a prompt nobody can answer): the secret then
// goes to the file, and the log says so, instead of the sign-in failing. Reads look in the service first
// and then in the file; a read the service could not answer (locked) is a failure unless the file has the
// secret, so that it is asked again later instead of being taken for "no secret".
class FallbackSecretStore final : public SecretStore {
public:
    FallbackSecretStore(std::shared_ptr<SecretStore> preferred, std::shared_ptr<SecretStore> fallback);

    bool isAvailable() const override { return true; }
    QString describe() const override;
    ReadResult read(const QString& service, const QString& account) override;
    ReadResult readWithoutPrompt(const QString& service, const QString& account) override;
    // Only the service ever prompts: the file behind it is always open.
    bool needsUnlock(const QString& service, const QString& account, bool forWriting) override;
    bool write(const QString& service, const QString& account, const QByteArray& data, QString* error) override;
    bool remove(const QString& service, const QString& account) override;

private:
    static ReadResult either(const ReadResult& preferred, const std::shared_ptr<SecretStore>& file,
        const QString& service, const QString& account);
    std::shared_ptr<SecretStore> m_preferred;
    std::shared_ptr<SecretStore> m_fallback;
};
