/*
 * Calls appDisplayName with an empty map and no desktop lookup.
 */
#include "insights/AppNames.h"

#include "insights/AnalyticsSummary.h"

QString NullAppNames::nameOf(const QString& bundleID) const
{
    return AnalyticsSummary::appDisplayName(bundleID, {});
}
