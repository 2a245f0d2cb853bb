#pragma once

#include <memory>

class AccountToken;
class Scheduler;
class HistoryAccount;
class LifetimeStatsStore;
class LifetimeSyncer;
class TranscriptionHistoryStore;
class UserDefaults;

// The history subsystem's long-lived objects, one of each for the program: the account's dictation history,
// the lifetime counters over that history, their push, and what follows the account. The program's start
// builds them once and hands them to every user, so the pipeline, the home page, the audios sync, the privacy
// actions and the statistics see the same history.
struct HistoryStores {
    std::shared_ptr<TranscriptionHistoryStore> history;
    std::shared_ptr<LifetimeStatsStore> stats;
    std::shared_ptr<LifetimeSyncer> syncer;
    std::shared_ptr<HistoryAccount> account;

    // The current account's history.jsonl (2,000 records, 30 days) and lifetime-stats.json, both following the
    // account; the lifetime endpoint's syncer over those counters, sending for the account of this token under the
    // device of the given settings store, its waits on the given scheduler.
    [[nodiscard]] static HistoryStores production(
        std::shared_ptr<const AccountToken> token, UserDefaults& defaults, Scheduler& scheduler);
};
