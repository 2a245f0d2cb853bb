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

// Whether an item of the service and account exists but is locked; found without unlocking anything.
bool hasLockedItem(const QString& service, const QString& account)
{
    GHashTable* attributes = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    g_hash_table_insert(attributes, g_strdup("service"), g_strdup(service.toUtf8().constData()));
    g_hash_table_insert(attributes, g_strdup("account"), g_strdup(account.toUtf8().constData()));
    GError* raw = nullptr;
    GList* items = secret_service_search_sync(nullptr, schema(), attributes, SECRET_SEARCH_ALL, nullptr, &raw);
    ErrorPtr error(raw);
    g_hash_table_unref(attributes);
    bool locked = false;
    for (GList* item = items; item; item = item->next)
        locked = locked || secret_item_get_locked(SECRET_ITEM(item->data));
    g_list_free_full(items, g_object_unref);
    return locked;
}

// Whether a write into the default collection needs a prompt: the collection is locked, or missing
// (creating one asks for its password).
bool defaultCollectionNeedsPrompt()
{
    GError* raw = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &raw);
    ErrorPtr error(raw);
    if (!service)
        return false; // the write will fail at once, without a prompt
    SecretCollection* collection
        = secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &raw);
    ErrorPtr aliasError(raw);
    g_object_unref(service);
    if (!collection)
        return !aliasError;
    const bool locked = secret_collection_get_locked(collection);
    g_object_unref(collection);
    return locked;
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
        if (!text) {
            // A locked collection (its unlock prompt dismissed or impossible) reads as no item: it is not
            // "no token", and must be asked again later.
            if (hasLockedItem(service, account))
                return { ReadStatus::failed, {}, QStringLiteral("la raccolta del portachiavi è bloccata") };
            return {};
        }
        return { ReadStatus::found, QByteArray(text.get()), {} };
    }

    ReadResult readWithoutPrompt(const QString& service, const QString& account) override
    {
        if (hasLockedItem(service, account))
            return { ReadStatus::failed, {}, QStringLiteral("la raccolta del portachiavi è bloccata") };
        return read(service, account);
    }

    bool needsUnlock(const QString& service, const QString& account, bool forWriting) override
    {
        return hasLockedItem(service, account) || (forWriting && defaultCollectionNeedsPrompt());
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
    // GIO ends the whole process when the session bus goes away; losing the keyring must not do that.
    g_dbus_connection_set_exit_on_close(g_dbus_proxy_get_connection(G_DBUS_PROXY(service)), FALSE);
    g_object_unref(service);
    return std::make_shared<SecretServiceStore>();
}
