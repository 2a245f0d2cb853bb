/*
 * Gathers the user's names on each call and passes them to appDisplayName with a desktop lookup
 * that remembers its answers.
 */
#include "insights/DesktopAppNames.h"

#include "core/Settings.h"
#include "insights/AnalyticsSummary.h"

#include <QHash>
#include <QMap>

#include <optional>

DesktopAppNames::DesktopAppNames(const UserDefaults* userNames)
    : m_userNames(userNames)
{
}

QString DesktopAppNames::nameOf(const QString& bundleID) const
{
    const QMap<QString, QString> names = m_userNames ? contextOverrideNames(*m_userNames) : QMap<QString, QString>();
    // The desktop entries are read once per identifier.
    static QHash<QString, std::optional<QString>> desktopNames;
    // Misses are stored as well, so an identifier without a desktop entry is not searched for
    // again.
    return AnalyticsSummary::appDisplayName(bundleID, names, [](const QString& id) {
        auto it = desktopNames.find(id);
        if (it == desktopNames.end())
            it = desktopNames.insert(id, AnalyticsSummary::desktopEntryName(id));
        return *it;
    });
}
