/*
 * Ties the account change steps to the session: the constructor makes the follower the session's
 * child and listens to accountChanged, and of() finds it again among the session's direct
 * children.
 */
#include "app/wiring/AccountChangeFollower.h"

#include "account/AuthSession.h"
#include "core/AccountChangeSteps.h"
#include "core/AccountScope.h"

AccountChangeFollower::AccountChangeFollower(AuthSession& session, std::shared_ptr<AccountChangeSteps> steps)
    : QObject(&session)
    , m_steps(std::move(steps))
{
    // Null steps are replaced here, so the handler below and slotInventory() have an object to
    // work on.
    if (!m_steps)
        m_steps = std::make_shared<NullAccountChangeSteps>();
    // Direct, so the steps have run by the time the emit returns, whichever thread it comes from.
    connect(
        &session, &AuthSession::accountChanged, this, [this] { ::handleAccountChange(m_steps); }, Qt::DirectConnection);
}

SlotInventory AccountChangeFollower::slotInventory() const
{
    return SlotInventory("AccountChangeFollower").role("steps", m_steps);
}

const AccountChangeFollower* AccountChangeFollower::of(const AuthSession& session)
{
    return session.findChild<AccountChangeFollower*>(QString(), Qt::FindDirectChildrenOnly);
}
