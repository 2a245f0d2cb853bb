#pragma once

#include "core/SlotInventory.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class AccountToken;
class Clock;
class SyncTransport;
class UsageContext;
class UserDefaults;

// Counts, per account, the dictations made here with their seconds and words, and reports the counts to
// the backend at most once per UTC day. Counts stay in the defaults until the server accepted them; an
// accepted report subtracts what it sent from the scope it was sent for. Every step runs on the serial
// queue "quenvale.usage-pinger".
class UsagePinger final {
public:
    struct Config {
        std::shared_ptr<SyncTransport> transport;
        // The account's token and scope, the dictation language (a Null one when none is given).
        std::shared_ptr<UsageContext> context;
        QUrl url;
        UserDefaults* defaults = nullptr; // required
        const Clock* clock = nullptr; // the system clock when none is given
        QString platform;
        QString version; // the program's version when empty

        // The production transport (20 s), the program's account (over this token) and language, the usage
        // endpoint, the given settings store, the system clock, the program's version.
        [[nodiscard]] static Config production(std::shared_ptr<const AccountToken> token, UserDefaults& defaults);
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

    // What the pinger reads and sends through, a Null one counted as empty.
    [[nodiscard]] SlotInventory slotInventory() const;
    // The account and language the reports are sent for.
    [[nodiscard]] const UsageContext& context() const;

    void record(qint64 words, double seconds);
    // The completion runs on the pinger's queue: true only when a report was sent and accepted.
    void pingIfDue(std::function<void(bool)> completion = {});

private:
    struct Core;
    std::shared_ptr<Core> m_core;
};
