#pragma once

#include "learning/RewardSignal.h"

#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

class UserDefaults;

// reward-log.jsonl: one line per observed dictation with the kind of its reward signal.
class RewardStats final {
public:
    RewardStats() = delete;

    struct Entry {
        QString ts;
        QString app;
        QString kind;
        std::optional<double> editRatio;
        std::optional<QString> why;
        std::optional<QString> id;
        bool operator==(const Entry&) const = default;
    };

    // reward-log.jsonl in the current account's data folder.
    static QString defaultFile(const UserDefaults& defaults);

    // Appends one line whole or not at all. A line the disk refuses is kept, with the log's later lines, and
    // written as soon as the disk takes it (the next append, the registry of unsaved writes' retry, or the next
    // start from what is kept at quit). Past kLineLimit lines the oldest are dropped.
    static void append(const QString& file, const std::optional<QString>& app, const RewardSignal& signal,
        const std::optional<QString>& why, const std::optional<QString>& id, const QDateTime& now);

    // Logs the score of the newest entries on a background queue and returns at once.
    static void logScore(const QString& file);
    // (observed, needing correction) among the last `window` entries that are not "unknown"; none when no such entry.
    static std::optional<std::pair<int, int>> score(const QByteArray& contents, int window = 20);
    static QSet<QString> keptIDs(const QByteArray& contents);

    static QByteArray encode(const Entry& entry);
    static std::optional<Entry> decode(const QByteArray& line);
    static std::vector<Entry> entries(const QByteArray& contents);
    static bool isCorrectedKind(const QString& kind);

    // The log keeps at most this many lines; a longer one is cut back to kLinesKept newest lines on the next append.
    static constexpr int kLineLimit = 20000;
    static constexpr int kLinesKept = 15000;
};
