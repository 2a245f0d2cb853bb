#pragma once

#include "core/SlotInventory.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class SyncTransport;
class UserDefaults;

// Counts, per account, the dictations made here with their seconds and words, and reports the counts to
// the backend at most once per UTC day. Counts stay in the defaults until the server accepted them; an
// accepted report subtracts what it sent from the scope it was sent for. Every step runs on the serial
// queue "quenvale.usage-pinger".
class UsagePinger final {
public:
    struct Config {
        std::shared_ptr<SyncTransport> transport;
        std::function<std::optional<QString>()> tokenProvider;
        QUrl url;
        UserDefaults* defaults = nullptr;
        std::function<QDateTime()> now;
        QString platform;
        std::function<QString()> versionProvider;
        std::function<QString()> localeProvider;
        std::function<QString()> scopeProvider;

        // The production transport (20 s), the account's token, the usage endpoint; the rest the pinger's
        // defaults.
        [[nodiscard]] static Config production();
        [[nodiscard]] SlotInventory slotInventory() const;
    };

    explicit UsagePinger(Config config);
    ~UsagePinger();
    UsagePinger(const UsagePinger&) = delete;
    UsagePinger& operator=(const UsagePinger&) = delete;

    // The date's UTC day as "yyyy-mm-dd".
    [[nodiscard]] static QString dayKey(const QDateTime& date);
    // Whole seconds, halves away from zero; negative and non-finite durations count 0.
    [[nodiscard]] static qint64 roundedSeconds(double seconds);

    void record(qint64 words, double seconds);
    // The completion runs on the pinger's queue: true only when a report was sent and accepted.
    void pingIfDue(std::function<void(bool)> completion = {});

private:
    struct Core;
    std::shared_ptr<Core> m_core;
};
