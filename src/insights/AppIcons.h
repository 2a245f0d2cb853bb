#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Application icons from the desktop entries: the Icon= of the entry named by the identifier (or by
// its Linux counterparts), through the icon theme. Each identifier is looked up once per process.
// Main thread only.
namespace AppIcons {

// The icon name or file of the first desktop entry among the ids, in the folders given; none without one.
[[nodiscard]] std::optional<QString> desktopEntryIcon(const QStringList& desktopIds, const QStringList& folders);

// The icon of an application; none when it has no desktop entry or the entry's icon cannot be found.
[[nodiscard]] std::optional<QIcon> appIconForBundle(const std::optional<QString>& bundleID);
// The icon the apps card draws for an application without one of its own: the theme's generic
// application icon, else a painted tile; never empty.
[[nodiscard]] QIcon genericIcon();

// The highlights card's own cache: a miss is logged once ("highlights: nessuna icona per <id> (app
// non installata)") and remembered.
[[nodiscard]] std::optional<QIcon> highlightsIcon(const QString& bundleID);

// Tests replace the lookup (identifier to icon) and empty both caches; an empty function restores it.
void setLookupForTesting(std::function<std::optional<QIcon>(const QString&)> lookup);

} // namespace AppIcons
