#pragma once

#include "learning/EditActivity.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <deque>
#include <mutex>
#include <optional>
#include <utility>

// A dictation thrown away and at once said again into the same application: the two texts are a
// correction pair (what was recognised, what was meant). Nothing is kept on disk.
class Redictation final {
public:
    struct Done {
        QString id;
        QString text;
        std::optional<QString> app;
        QDateTime at;
        bool operator==(const Done&) const = default;
    };
    using Pair = std::pair<QString, QString>; // earlier (discarded) text, later text

    Redictation() = default;
    Q_DISABLE_COPY_MOVE(Redictation)

    std::optional<Pair> record(const Done& done);
    std::optional<Pair> noteDiscarded(const QString& id, const EditActivity::Verdict& verdict);
    void reset();

    static constexpr double kMemorySeconds = 90.0;
    static constexpr double kPairSeconds = 45.0;
    // Both id sets forget their oldest ids past this size, so a long session neither grows them nor
    // loses the newest discard.
    static constexpr size_t kIdLimit = 64;

private:
    // The pairing rule; the caller holds m_mutex.
    std::optional<Pair> pairFor(const Done& later);
    static void remember(std::deque<QString>& order, QSet<QString>& set, const QString& id);

    std::mutex m_mutex;
    std::deque<Done> m_recent;
    QSet<QString> m_discarded;
    std::deque<QString> m_discardedOrder;
    QSet<QString> m_paired;
    std::deque<QString> m_pairedOrder;
};
