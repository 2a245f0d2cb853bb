/*
 * Fixes the order of the categories and their Italian labels. The breakdown is built by walking
 * allCases, so a category absent from that list would not be shown, and its order settles ties.
 */
#include "history/InsightsData.h"

const QList<InsightsData::AppCategory>& InsightsData::allCases()
{
    static const QList<AppCategory> cases { AppCategory::messages, AppCategory::ai, AppCategory::documents,
        AppCategory::email, AppCategory::work, AppCategory::other };
    return cases;
}

QString InsightsData::rawValue(AppCategory category)
{
    switch (category) {
    case AppCategory::messages:
        return QStringLiteral("Messaggi personali");
    case AppCategory::ai:
        return QStringLiteral("Prompt AI");
    case AppCategory::documents:
        return QStringLiteral("Documenti");
    case AppCategory::email:
        return QStringLiteral("Email");
    case AppCategory::work:
        return QStringLiteral("Messaggi di lavoro");
    case AppCategory::other:
        // Leaves the switch for the return below, which also serves a value outside the enum.
        break;
    }
    return QString::fromUtf8("Altre attività");
}
