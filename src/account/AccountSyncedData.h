#pragma once

#include "core/SlotInventory.h"

#include <QString>

#include <functional>
#include <memory>

// What the account's synced data needs around a change of account: the audios sync told that the identity is
// switching, its last push before a sign-out, and the synced sessions deleted on the server before the account.
class AccountSyncedData {
public:
    virtual ~AccountSyncedData() = default;
    // The uploaders read the same stored token: they stop using it before the account goes.
    virtual void beginIdentitySwitch() = 0;
    // done runs on the main thread.
    virtual void pushBeforeSignOut(std::function<void()> done) = 0;
    // done runs on the main thread, whether or not the server answered.
    virtual void deleteServerData(const QString& token, std::function<void()> done) = 0;
};

// Nothing synced: each step goes on at once, and the log says what was skipped.
class NullAccountSyncedData final : public AccountSyncedData, public NullRole {
public:
    void beginIdentitySwitch() override { }
    void pushBeforeSignOut(std::function<void()> done) override;
    void deleteServerData(const QString& token, std::function<void()> done) override;
};
