#pragma once

#include "core/SlotInventory.h"

#include <QObject>

#include <memory>

class AccountChangeSteps;
class AuthSession;

// Runs the account change (core's handleAccountChange) with the steps the program's start gives it, on every change
// of the session's signed-in account and before the change's caller goes on: what is kept per account (history,
// archive, statistics) follows the account at once. A child of the session, which it follows as long as it lives.
class AccountChangeFollower final : public QObject {
    Q_OBJECT
public:
    AccountChangeFollower(AuthSession& session, std::shared_ptr<AccountChangeSteps> steps);

    [[nodiscard]] const std::shared_ptr<AccountChangeSteps>& steps() const { return m_steps; }
    // The steps, a Null one counted as empty.
    [[nodiscard]] SlotInventory slotInventory() const;
    // The follower the session's account changes run through; none when nothing follows them.
    [[nodiscard]] static const AccountChangeFollower* of(const AuthSession& session);

private:
    std::shared_ptr<AccountChangeSteps> m_steps;
};
