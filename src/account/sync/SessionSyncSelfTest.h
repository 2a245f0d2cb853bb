#pragma once

#include "account/sync/MockSyncTransport.h"

#include <QString>

class Scheduler;

// The developer check of the whole session sync road without network or account: one session through a
// queue on a temporary file and an uploader on the counting transport. Runs only when
// QUENVALE_SYNC_SELFTEST is "1"; writes its verdict to the log. False when it ran and failed.
bool runSessionSyncSelfTest(Scheduler& scheduler);

// The scenario itself, on a given transport's answer, without the environment check. Returns the verdict
// line it logged.
QString runSessionSyncScenario(MockSyncTransport::Result fallback, Scheduler& scheduler);
