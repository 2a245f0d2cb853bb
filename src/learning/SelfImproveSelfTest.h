#pragma once

#include <QString>
#include <QStringList>

class Scheduler;
class UserDefaults;

// A developer check of the whole review: a throw-away history and a fake model that proposes two names, in an
// isolated settings file and data folder; the user's own settings are only read (the capture switch and the
// personal dictionary), never written. Reports PASS or FAIL in the log and returns whether it passed.
namespace SelfImproveSelfTest {

inline const QString kInventedName = QStringLiteral("Zorvani");
inline const QString kProductName = QStringLiteral("Quenvale");

// Runs only when QUENVALE_SELFIMPROVE_SELFTEST is "1"; false when it ran and failed. The user's settings are the
// given store's; the review's waits run on the given scheduler.
[[nodiscard]] bool runSelfImproveSelfTest(const UserDefaults& userSettings, Scheduler& scheduler);
bool run(const UserDefaults& userSettings, const QStringList& userTerms, Scheduler& scheduler);

} // namespace SelfImproveSelfTest
