#pragma once

#include "history/TranscriptionRecord.h"

#include <QDateTime>

#include <vector>

// A fixed, varied dictation history for the screenshot mode, the benchmarks and the tests: the same
// arguments always give the same records (ids included).
namespace SyntheticHistory {

// count dictations spread over the days before now (today included), some days left out, in several
// applications, most of them timed, some with fillers, fixes and spoken second thoughts.
[[nodiscard]] std::vector<TranscriptionRecord> records(const QDateTime& now, int count, int days);

} // namespace SyntheticHistory
