/*
 * Mirrors the team's terms from the source into the defaults, under the scope of the account that
 * asked. start() refreshes at once and arms a timer whose callback refreshes and arms the next
 * one. Each refresh captures the scope and ends in apply(), which stores, empties or keeps the
 * list. m_running bars overlapping requests, and m_alive guards the callbacks that may outlive the
 * object.
 */
#include "personalization/team/TeamDictionarySync.h"

#include "personalization/TeamTerms.h"
#include "platform/UserDefaults.h"

TeamDictionarySync::TeamDictionarySync(
    std::shared_ptr<TeamTermsSource> source, UserDefaults& defaults, Scheduler& scheduler)
    : m_source(source ? std::move(source) : std::make_shared<NullTeamTermsSource>())
    , m_defaults(defaults)
    , m_scheduler(scheduler)
{
}

TeamDictionarySync::~TeamDictionarySync()
{
    *m_alive = false;
    if (m_timer)
        m_scheduler.cancel(*m_timer);
}

SlotInventory TeamDictionarySync::slotInventory() const
{
    return SlotInventory("TeamDictionarySync").role("source", m_source);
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
    m_timer = m_scheduler.schedule(kInterval, [this, alive = std::weak_ptr<bool>(m_alive)] {
        // The weak pointer expires once m_alive is destroyed with the object, so a late callback
        // returns before touching this.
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
    const std::optional<QString> token = m_source->token();
    if (!token)
        return;
    // Set before asking, since a source may complete synchronously: set afterwards, the flag would
    // stay true and block later refreshes.
    m_running = true;
    // The scope of the token that asks: a reply that comes after an account switch belongs to no one now.
    const QString scope = m_source->scope();
    m_source->fetchTerms(*token, [this, scope, alive = std::weak_ptr<bool>(m_alive)](const auto& result) {
        if (alive.expired())
            return;
        apply(scope, result);
    });
}

void TeamDictionarySync::apply(
    const QString& scope, const TeamDictionaryClient::Result<QList<TeamDictionaryClient::Term>>& result)
{
    using TeamDictionaryClient::Failure;
    // Cleared ahead of the scope check, so that a discarded reply still lets the next refresh
    // through.
    m_running = false;
    if (m_source->scope() != scope)
        return;
    if (const auto* terms = std::get_if<QList<TeamDictionaryClient::Term>>(&result)) {
        QStringList texts;
        for (const auto& term : *terms)
            texts.append(term.term);
        storeTeamTermsIfChanged(m_defaults, scope, texts);
        return;
    }
    const Failure failure = std::get<Failure>(result);
    if (failure == Failure::unauthorized || failure == Failure::noTeam)
        storeTeamTermsIfChanged(m_defaults, scope, {});
    // Any other failure keeps the stored terms: dictation goes on using them offline.
}
