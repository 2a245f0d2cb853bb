#include "platform/SecretStore.h"

namespace {
class NullSecretStore final : public SecretStore {
public:
    bool isAvailable() const override { return false; }
    QString unavailableReason() const override { return QStringLiteral("nessun archivio di segreti in questa build"); }
    QString describe() const override { return QStringLiteral("nessun archivio"); }
    // The default result is notFound, not failed: an absent store reads like an empty one, and
    // only writing reports an error.
    ReadResult read(const QString&, const QString&) override { return {}; }
    bool write(const QString&, const QString&, const QByteArray&, QString* error) override
    {
        if (error)
            *error = unavailableReason();
        return false;
    }
    bool remove(const QString&, const QString&) override { return true; }
};
} // namespace

std::shared_ptr<SecretStore> SecretStore::makeNull()
{
    return std::make_shared<NullSecretStore>();
}
