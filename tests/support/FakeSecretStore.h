#pragma once

#include "platform/SecretStore.h"

#include <QMap>
#include <QStringList>

#include <mutex>

// A secret store in memory that records each call ("read", "write", "remove") and can be told to
// fail reads or refuse writes.
class FakeSecretStore final : public SecretStore {
public:
    bool isAvailable() const override { return true; }
    QString describe() const override { return QStringLiteral("fake"); }
    ReadResult read(const QString& service, const QString& account) override
    {
        std::lock_guard guard(m_mutex);
        calls << QStringLiteral("read");
        if (failReads)
            return { ReadStatus::failed, {}, QStringLiteral("locked") };
        const auto it = items.find(service + QLatin1Char('/') + account);
        if (it == items.end())
            return {};
        return { ReadStatus::found, *it, {} };
    }
    bool write(const QString& service, const QString& account, const QByteArray& data, QString* error) override
    {
        std::lock_guard guard(m_mutex);
        calls << QStringLiteral("write");
        if (refuseWrites) {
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

private:
    std::mutex m_mutex;
};
