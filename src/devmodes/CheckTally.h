#pragma once

#include <QString>

// The named checks of a self-test: each logged as one verdict line, counted, and summed up at the end
// as "passed/total — PASS|FAIL" under the area's word.
class CheckTally final {
public:
    explicit CheckTally(QString area);

    // Logs "SELFTEST <area> <name>: PASS|FAIL", then " — " and the detail when there is one.
    bool check(const QString& name, bool passed, const QString& detail = {});
    // "SELFTEST <area>: <passed>/<total> — PASS|FAIL".
    [[nodiscard]] QString summaryLine() const;
    [[nodiscard]] int total() const { return m_total; }
    [[nodiscard]] int failed() const { return m_failed; }
    // Logs the summary and ends the process: status 0 when every check passed, else 1.
    [[noreturn]] void finish(int drainMilliseconds = 300) const;

private:
    QString m_area;
    int m_total = 0;
    int m_failed = 0;
};
