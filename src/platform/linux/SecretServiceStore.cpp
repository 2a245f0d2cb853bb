// The desktop's Secret Service (GNOME Keyring, KWallet) through libsecret.
#include "platform/SecretStore.h"
#include "platform/linux/LinuxFacilities.h"

#include <QFileInfo>

#include <libsecret/secret.h>

#include <memory>

namespace {
const SecretSchema* schema()
{
    static const SecretSchema value = {
        "app.quenvale.Secret",
        SECRET_SCHEMA_NONE,
        {
            { "service", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { "account", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING },
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return &value;
}

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;
struct PasswordFree {
    void operator()(gchar* text) const { secret_password_free(text); }
};
using PasswordPtr = std::unique_ptr<gchar, PasswordFree>;

QString message(GError* error)
{
    return error ? QString::fromUtf8(error->message) : QStringLiteral("errore sconosciuto");
}

class SecretServiceStore final : public SecretStore {
public:
    bool isAvailable() const override { return true; }
    QString describe() const override { return QStringLiteral("Secret Service"); }

    ReadResult read(const QString& service, const QString& account) override
    {
        GError* raw = nullptr;
        PasswordPtr text(secret_password_lookup_sync(schema(), nullptr, &raw, "service", service.toUtf8().constData(),
            "account", account.toUtf8().constData(), nullptr));
        ErrorPtr error(raw);
        if (error)
            return { ReadStatus::failed, {}, message(error.get()) };
        if (!text)
            return {};
        return { ReadStatus::found, QByteArray(text.get()), {} };
    }

    bool write(const QString& service, const QString& account, const QByteArray& data, QString* errorText) override
    {
        GError* raw = nullptr;
        const QByteArray label = QStringLiteral("Quenvale %1").arg(account).toUtf8();
        const bool stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.constData(),
            data.constData(), nullptr, &raw, "service", service.toUtf8().constData(), "account",
            account.toUtf8().constData(), nullptr);
        ErrorPtr error(raw);
        if (!stored && errorText)
            *errorText = message(error.get());
        return stored;
    }

    bool remove(const QString& service, const QString& account) override
    {
        GError* raw = nullptr;
        secret_password_clear_sync(schema(), nullptr, &raw, "service", service.toUtf8().constData(), "account",
            account.toUtf8().constData(), nullptr);
        ErrorPtr error(raw);
        return !error;
    }
};
} // namespace

std::shared_ptr<SecretStore> LinuxFacilities::makeSecretServiceStore(QString* errorText)
{
    // Without an address GIO would take the user bus socket or else try to launch a bus of its own.
    const QString userBus = qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/bus");
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")
        && (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") || !QFileInfo::exists(userBus))) {
        if (errorText)
            *errorText = QStringLiteral("nessun bus di sessione");
        return nullptr;
    }
    // Opening a session asks the service itself, so a bus without a Secret Service is told apart.
    GError* raw = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &raw);
    ErrorPtr error(raw);
    if (!service) {
        if (errorText)
            *errorText = QStringLiteral("nessun Secret Service risponde (") + message(error.get()) + QLatin1Char(')');
        return nullptr;
    }
    g_object_unref(service);
    return std::make_shared<SecretServiceStore>();
}
