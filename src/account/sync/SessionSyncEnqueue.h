#pragma once

#include "account/sync/SyncSession.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

class SessionSyncQueue;

// A delivered dictation as session sync takes it, with the account it was made under.
struct FinishedDictation {
    QString raw;
    QString finalText;
    std::optional<QString> target;
    std::optional<QString> appName;
    std::optional<QString> corrected;
    std::optional<double> editRatio;
    QString scope;
};

// The queue entry: a new upper-case UUID, the time given, this system's locale and the program's version.
[[nodiscard]] SyncSession makeSyncSession(const FinishedDictation& dictation, const QDateTime& now);

// Queues the dictation in its own account's file; when it was stored, logs the queue's length and asks
// for an upload. Returns whether it was stored.
bool enqueueSyncSession(
    const FinishedDictation& dictation, SessionSyncQueue& queue, const std::function<void()>& flush);
