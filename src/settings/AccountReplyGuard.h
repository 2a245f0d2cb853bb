#pragma once

#include "core/AccountScope.h"
#include "platform/Log.h"

#include <QString>

// Taken when a page sends a request: a reply for an account that is no longer the signed-in one belongs to
// another session and is dropped (with a log line) instead of being shown. The account is the one signed in to
// defaults (which outlives the guard).
class AccountReplyGuard final {
public:
    AccountReplyGuard(const UserDefaults& defaults, QString what)
        : m_defaults(defaults)
        , m_what(std::move(what))
        , m_scope(currentAccountScope(defaults))
    {
    }

    [[nodiscard]] bool stillCurrent() const
    {
        if (currentAccountScope(m_defaults) == m_scope)
            return true;
        qv::log(QStringLiteral("impostazioni: risposta di un altro account ignorata (") + m_what + QStringLiteral(")"));
        return false;
    }

private:
    const UserDefaults& m_defaults;
    QString m_what;
    QString m_scope;
};
