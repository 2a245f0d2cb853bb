#include "personalization/team/TeamDictionarySync.h"

#include "core/AccountScope.h"
#include "personalization/TeamTerms.h"
#include "platform/UserDefaults.h"

#include <atomic>
#include <mutex>

namespace {
std::mutex& providerLock()
{
    static std::mutex lock;
    return lock;
}
std::atomic<int>& liveSyncs()
{
    static std::atomic<int> count { 0 };
    return count;
}
std::function<std::optional<QString>()>& tokenProvider()
{
    static std::function<std::optional<QString>()> provider;
    return provider;
}
} // namespace

TeamDictionarySync::TeamDictionarySync(Environment environment)
    : m_env(std::move(environment))
{
    ++liveSyncs();
}

TeamDictionarySync::~TeamDictionarySync()
{
    --liveSyncs();
    *m_alive = false;
    if (m_timer && m_env.scheduler)
        m_env.scheduler->cancel(*m_timer);
}

TeamDictionarySync::Environment TeamDictionarySync::Environment::production()
{
    Environment environment {
        [] {
            std::lock_guard guard(providerLock());
            return tokenProvider() ? tokenProvider()() : std::nullopt;
        },
        [] { return currentAccountScope(); },
        [](const QString& token, TeamDictionaryClient::Completion<QList<TeamDictionaryClient::Term>> done) {
            TeamDictionaryClient::fetchTerms(TeamDictionaryClient::baseURL(), token, std::move(done));
        },
        &Scheduler::main(),
    };
    SlotAudit::check(environment.slotInventory());
    return environment;
}

SlotInventory TeamDictionarySync::Environment::slotInventory() const
{
    // A structured binding of every member: a member added to the environment must be named here.
    const auto& [token, scope, fetchTerms, scheduler] = *this;
    return SlotInventory("TeamDictionarySync::Environment")
        .slot("token", token)
        .slot("scope", scope)
        .slot("fetchTerms", fetchTerms)
        .slot("scheduler", scheduler);
}

int TeamDictionarySync::liveCount()
{
    return liveSyncs().load();
}

void TeamDictionarySync::setTokenProvider(std::function<std::optional<QString>()> provider)
{
    std::lock_guard guard(providerLock());
    tokenProvider() = std::move(provider);
}

void TeamDictionarySync::start()
{
    if (m_started)
        return;
    m_started = true;
    refresh();
    tick();
}

void TeamDictionarySync::tick()
{
    m_timer = m_env.scheduler->schedule(kInterval, [this, alive = std::weak_ptr<bool>(m_alive)] {
        if (alive.expired())
            return;
        refresh();
        tick();
    });
}

void TeamDictionarySync::refresh()
{
    if (m_running)
        return;
    const std::optional<QString> token = m_env.token ? m_env.token() : std::nullopt;
    if (!token)
        return;
    m_running = true;
    // The scope of the token that asks: a reply that comes after an account switch belongs to no one now.
    const QString scope = m_env.scope();
    m_env.fetchTerms(*token, [this, scope, alive = std::weak_ptr<bool>(m_alive)](const auto& result) {
        if (alive.expired())
            return;
        apply(scope, result);
    });
}

void TeamDictionarySync::apply(
    const QString& scope, const TeamDictionaryClient::Result<QList<TeamDictionaryClient::Term>>& result)
{
    using TeamDictionaryClient::Failure;
    m_running = false;
    if (m_env.scope() != scope)
        return;
    if (const auto* terms = std::get_if<QList<TeamDictionaryClient::Term>>(&result)) {
        QStringList texts;
        for (const auto& term : *terms)
            texts.append(term.term);
        storeTeamTermsIfChanged(scope, texts);
        return;
    }
    const Failure failure = std::get<Failure>(result);
    if (failure == Failure::unauthorized || failure == Failure::noTeam)
        storeTeamTermsIfChanged(scope, {});
    // Any other failure keeps the stored terms: dictation goes on using them offline.
}
