#pragma once

#include "personalization/team/TeamDictionaryClient.h"

#include "core/SlotInventory.h"
#include "platform/Clock.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

// Keeps the stored team terms current: once at start, then every 600 s, while a token exists. Writes
// only a changed list and then posts qvDictionaryChanged. Main thread only. The program's start builds one, over
// Environment::production(), and hands it to the account seam that starts it.
class TeamDictionarySync final {
public:
    static constexpr std::chrono::seconds kInterval { 600 };

    struct Environment {
        std::function<std::optional<QString>()> token;
        std::function<QString()> scope;
        std::function<void(const QString& token, TeamDictionaryClient::Completion<QList<TeamDictionaryClient::Term>>)>
            fetchTerms;
        Scheduler* scheduler = nullptr;

        // The token reader set by setTokenProvider, the current account scope, the backend's team base, the
        // main scheduler.
        [[nodiscard]] static Environment production();
        [[nodiscard]] SlotInventory slotInventory() const;
    };

    explicit TeamDictionarySync(Environment environment);
    ~TeamDictionarySync();
    TeamDictionarySync(const TeamDictionarySync&) = delete;
    TeamDictionarySync& operator=(const TeamDictionarySync&) = delete;

    // How many refreshers are alive in the process: the program's start builds one, and a second would write
    // the same stored terms on a clock of its own.
    [[nodiscard]] static int liveCount();
    // The signed-in account's token (set by the shell at launch).
    static void setTokenProvider(std::function<std::optional<QString>()> provider);

    // Refreshes now and schedules the period; a second call does nothing.
    void start();
    // At most one refresh in flight; none without a token.
    void refresh();
    [[nodiscard]] bool running() const { return m_running; }
    [[nodiscard]] bool started() const { return m_started; }

private:
    void tick();
    void apply(const QString& scope, const TeamDictionaryClient::Result<QList<TeamDictionaryClient::Term>>& result);

    Environment m_env;
    bool m_started = false;
    bool m_running = false;
    std::optional<Scheduler::Token> m_timer;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
