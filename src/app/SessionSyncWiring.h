#pragma once

class DictationSessionController;
struct PipelineServices;

// How the dictation road and the launch reach session sync and the usage ping.
namespace SessionSyncWiring {
// Queues each delivered dictation for sync when this account shares sessions, then asks for an upload.
void connectPipeline(PipelineServices& services);
// Counts each delivered dictation for the usage report and tries the report.
void connectSession(DictationSessionController& session);
// Coming online flushes the sync queue, then tries the usage report.
void startConnectivityMonitor();
void pingUsageIfDue();
} // namespace SessionSyncWiring
