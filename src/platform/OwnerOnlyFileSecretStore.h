#pragma once

#include "platform/SecretStore.h"

// Secrets as files of mode 0600 in a folder of mode 0700, for a desktop without a Secret Service.
// One file per item, named after the service and the account.
class OwnerOnlyFileSecretStore final : public SecretStore {
public:
    explicit OwnerOnlyFileSecretStore(QString folder);

    bool isAvailable() const override { return true; }
    QString describe() const override;
    ReadResult read(const QString& service, const QString& account) override;
    bool write(const QString& service, const QString& account, const QByteArray& data, QString* error) override;
    bool remove(const QString& service, const QString& account) override;

    [[nodiscard]] QString filePath(const QString& service, const QString& account) const;

private:
    // Creates the folder when missing and narrows its mode to the owner; false with *error otherwise.
    bool prepareFolder(QString* error) const;

    QString m_folder;
};
