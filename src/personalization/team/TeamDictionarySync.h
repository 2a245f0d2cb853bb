#pragma once

#include "personalization/team/TeamTermsSource.h"

#include "core/SlotInventory.h"
#include "platform/Clock.h"

#include <memory>

class UserDefaults;
#include <optional>

// Keeps the stored team terms current: once at start, then every 600 s, while a token exists. Writes
// only a changed list, which is heard as the key's change. Main thread only. The program's start builds one, over the
// account's source of the terms, and hands it to the account seam that starts it.
class TeamDictionarySync final {
public:
    static constexpr std::chrono::seconds kInterval { 600 };

    // source: the account's token and scope and the backend's terms (a Null one when none is given); defaults: where
    // the terms are kept; scheduler: the period's clock. Both outlive the refresher.
    TeamDictionarySync(std::shared_ptr<TeamTermsSource> source, UserDefaults& defaults, Scheduler& scheduler);
    ~TeamDictionarySync();
    TeamDictionarySync(const TeamDictionarySync&) = delete;
    TeamDictionarySync& operator=(const TeamDictionarySync&) = delete;

    [[nodiscard]] const std::shared_ptr<TeamTermsSource>& source() const { return m_source; }
    // Its source, a Null one counted as empty.
    [[nodiscard]] SlotInventory slotInventory() const;

    // Refreshes now and schedules the period; a second call does nothing.
    void start();
    // At most one refresh in flight; none without a token.
    void refresh();
    [[nodiscard]] bool running() const { return m_running; }
    [[nodiscard]] bool started() const { return m_started; }

private:
    void tick();
    void apply(const QString& scope, const TeamDictionaryClient::Result<QList<TeamDictionaryClient::Term>>& result);

    std::shared_ptr<TeamTermsSource> m_source;
    UserDefaults& m_defaults;
    Scheduler& m_scheduler;
    bool m_started = false;
    bool m_running = false;
    std::optional<Scheduler::Token> m_timer;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
