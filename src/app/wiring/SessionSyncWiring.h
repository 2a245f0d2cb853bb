#pragma once

#include "dictation/pipeline/DictationRecords.h"

class DictationSessionController;

// How the dictation road and the launch reach session sync and the usage ping.
namespace SessionSyncWiring {
// Queues a delivered dictation for sync when this account shares sessions, then asks for an upload.
void enqueueDelivered(const QString& raw, const QString& finalText, const std::optional<QString>& target,
    const std::optional<QString>& corrected, std::optional<double> editRatio);
// What the end of a delivery's edit watch does: queues the session as it was at delivery, with what the
// watch saw; empty when this account does not share its sessions (asked at delivery too).
[[nodiscard]] DictationRecords::WatchEnded queueWhenWatchEnds(
    const QString& raw, const QString& finalText, const std::optional<QString>& target);
// Counts each delivered dictation for the usage report and tries the report.
void connectSession(DictationSessionController& session);
// Coming online flushes the sync queue, then tries the usage report.
void startConnectivityMonitor();
void pingUsageIfDue();
} // namespace SessionSyncWiring
