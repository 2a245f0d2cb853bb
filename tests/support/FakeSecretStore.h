#pragma once

#include "platform/SecretStore.h"

#include <QMap>
#include <QStringList>

#include <mutex>

// A secret store in memory that records each call ("read", "write", "remove", "quiet read") and can be
// told to fail reads or refuse writes. Locked, it behaves as a locked keyring: a read or write prompts
// ("prompt" in the calls) and the prompt is dismissed unless unlockOnPrompt; a quiet read fails.
class FakeSecretStore final : public SecretStore {
public:
    bool isAvailable() const override { return true; }
    QString describe() const override { return QStringLiteral("fake"); }
    ReadResult read(const QString& service, const QString& account) override
    {
        std::lock_guard guard(m_mutex);
        calls << QStringLiteral("read");
        if (!prompt())
            return { ReadStatus::failed, {}, QStringLiteral("dismissed") };
        return find(service, account);
    }
    ReadResult readWithoutPrompt(const QString& service, const QString& account) override
    {
        std::lock_guard guard(m_mutex);
        calls << QStringLiteral("quiet read");
        if (locked)
            return { ReadStatus::failed, {}, QStringLiteral("locked") };
        return find(service, account);
    }
    bool needsUnlock(const QString&, const QString&, bool) override
    {
        std::lock_guard guard(m_mutex);
        return locked;
    }
    bool write(const QString& service, const QString& account, const QByteArray& data, QString* error) override
    {
        std::lock_guard guard(m_mutex);
        calls << QStringLiteral("write");
        if (refuseWrites || !prompt()) {
            *error = QStringLiteral("refused");
            return false;
        }
        items.insert(service + QLatin1Char('/') + account, data);
        return true;
    }
    bool remove(const QString& service, const QString& account) override
    {
        std::lock_guard guard(m_mutex);
        calls << QStringLiteral("remove");
        items.remove(service + QLatin1Char('/') + account);
        return true;
    }

    QMap<QString, QByteArray> items;
    QStringList calls;
    bool failReads = false;
    bool refuseWrites = false;
    bool locked = false;
    bool unlockOnPrompt = false;

private:
    ReadResult find(const QString& service, const QString& account)
    {
        if (failReads)
            return { ReadStatus::failed, {}, QStringLiteral("locked") };
        const auto it = items.find(service + QLatin1Char('/') + account);
        if (it == items.end())
            return {};
        return { ReadStatus::found, *it, {} };
    }
    // Whether the store is open, after the prompt a locked store shows.
    bool prompt()
    {
        if (!locked)
            return true;
        calls << QStringLiteral("prompt");
        locked = !unlockOnPrompt;
        return !locked;
    }
    std::mutex m_mutex;
};
