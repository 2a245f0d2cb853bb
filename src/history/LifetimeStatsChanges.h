#pragma once

#include "history/LifetimeStats.h"
#include "platform/UnsavedChanges.h"

// The counters as items for the unsaved-changes journal: one per day, one per application, the newest counted
// time and the version. Counters merge by what they grew: a day the file counted further since keeps that and
// gains what the kept change added, so neither run's dictations are lost.
namespace LifetimeStatsChanges {

[[nodiscard]] UnsavedItems items(const LifetimeStats& stats);
// The file's counters with the kept changes added.
[[nodiscard]] LifetimeStats merged(const LifetimeStats& file, const UnsavedChanges& kept);

} // namespace LifetimeStatsChanges
