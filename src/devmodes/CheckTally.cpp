/*
 * Counts each self-test check as it is logged, then turns the failure count into the summary line
 * and the exit status.
 */
#include "devmodes/CheckTally.h"

#include "devmodes/ModeSupport.h"
#include "platform/Log.h"

#include <utility>

CheckTally::CheckTally(QString area)
    : m_area(std::move(area))
{
}

bool CheckTally::check(const QString& name, bool passed, const QString& detail)
{
    ++m_total;
    if (!passed)
        ++m_failed;
    // One arg call fills all three places, so a "%1" inside a check's name is printed as it stands
    // and not replaced.
    QString line = QStringLiteral("SELFTEST %1 %2: %3")
                       .arg(m_area, name, passed ? QStringLiteral("PASS") : QStringLiteral("FAIL"));
    if (!detail.isEmpty())
        line += QStringLiteral(" — ") + detail;
    qv::log(line);
    return passed;
}

QString CheckTally::summaryLine() const
{
    return QStringLiteral("SELFTEST %1: %2/%3 — %4")
        .arg(m_area)
        .arg(m_total - m_failed)
        .arg(m_total)
        .arg(m_failed == 0 ? QStringLiteral("PASS") : QStringLiteral("FAIL"));
}

void CheckTally::finish(int drainMilliseconds) const
{
    qv::log(summaryLine());
    DevModes::endProcess(m_failed == 0 ? 0 : 1, drainMilliseconds);
}
