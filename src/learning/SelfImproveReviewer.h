#pragma once

#include "core/SettingsKeys.h"
#include "core/SlotInventory.h"
#include "learning/ReviewerEnvironment.h"
#include "textproc/LearnedCorrections.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class Clock;
class DispatchQueue;
class EngineEnvironment;
class ModelCatalogLookup;
class ReviewerModel;
class Scheduler;
class TranscriptionHistoryStore;
class UserDefaults;
struct TranscriptionRecord;

// Once a day shows a language model the newest dictations and grows the automatic dictionary from the names
// it proposes; every hour switches off learned corrections that the kept dictations contradict.
class SelfImproveReviewer final {
public:
    struct Parts {
        std::shared_ptr<ReviewerModel> model;
        TranscriptionHistoryStore* store = nullptr;
        UserDefaults* defaults = nullptr;
        std::shared_ptr<ReviewerEnvironment> environment; // the current account's lists and files, the upload
        // The common words the proposed terms may not be (only its common-word test is asked).
        std::shared_ptr<const LearnedCorrections::LearnContext> words;
        QHash<QString, QString> recognitionCorrections;
        Clock* clock = nullptr;
        Scheduler* scheduler = nullptr;

        // The local model (over the given catalog of models, in the given engines' environment), the given history
        // (the program's, which outlives the reviewer), the given settings store, the current account's lists and
        // files, the backend's upload route, the current account's common words, the system clock and the given
        // scheduler.
        [[nodiscard]] static Parts production(TranscriptionHistoryStore& store, UserDefaults& defaults,
            Scheduler& scheduler, std::shared_ptr<const ModelCatalogLookup> models,
            std::shared_ptr<const EngineEnvironment> engines);
        [[nodiscard]] SlotInventory slotInventory() const;
    };
    struct ReviewResult {
        QStringList candidates;
        QStringList emerging;
        QStringList applied;
        bool operator==(const ReviewResult&) const = default;
    };
    struct Reply {
        QStringList candidates;
        QStringList emerging;
        bool operator==(const Reply&) const = default;
    };

    explicit SelfImproveReviewer(Parts parts);
    ~SelfImproveReviewer();
    Q_DISABLE_COPY_MOVE(SelfImproveReviewer)

    // Main thread, once at launch: the clean-up and consolidation, a first check, then one check an hour.
    void start();
    void tick();
    // Blocks while the model answers; runs on the review queue (the self-test calls it directly).
    std::optional<ReviewResult> review(bool force);
    void consolidateFromRewardLog();
    void cleanAutoDictionaryAtLaunch();
    // Returns at once; the outcome shows only in the log.
    void uploadNewWords(const QStringList& words, int attempt);

    [[nodiscard]] DispatchQueue& queue();
    // The history it reviews.
    [[nodiscard]] TranscriptionHistoryStore* store() const;
    // The model it asks.
    [[nodiscard]] const std::shared_ptr<ReviewerModel>& model() const;
    [[nodiscard]] std::optional<QDateTime> lastRun() const;

    // The dictations go in as JSON data, never as text the model could take for instructions.
    [[nodiscard]] static QString reviewerPrompt(const std::vector<TranscriptionRecord>& records);
    [[nodiscard]] static std::optional<Reply> parseReviewerReply(
        const QString& reply, const QHash<QString, QString>& corrections);
    // "lastSelfImproveRun" of an account scope: the review date belongs to the account like its lists.
    [[nodiscard]] static StoredSetting<DateValue> lastRunKey(const QString& scope);

    static constexpr std::chrono::milliseconds kTickInterval { 3'600'000 };
    static constexpr qint64 kMinimumSpacingSeconds = 86'400;
    static constexpr int kPromptRecords = 40;
    static constexpr int kPromptCharacters = 300;
    static constexpr int kListCap = 200;
    static constexpr int kUploadWords = 50;
    static constexpr int kMaxReplyTerms = 200;

private:
    [[nodiscard]] bool setting(const BoolSetting& key) const;
    void setLastRun(const QDateTime& when);
    void scheduleTick();

    struct State;
    std::shared_ptr<State> m_state;
};
