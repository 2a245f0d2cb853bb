/*
 * Turns an application identifier into an icon. The identifier and its Linux counterparts are
 * searched as desktop entries, the entry's Icon= value is opened as a file or asked of the theme,
 * and the answer, found or not, is cached. The two caches share one lookUp but not their contents,
 * so an identifier asked through both is searched twice. The caches and the test override are
 * static variables without a lock.
 */
#include "insights/AppIcons.h"

#include "platform/AppIdentityTable.h"
#include "platform/ApplicationDisplayName.h"
#include "platform/Log.h"
#include "platform/FileOpening.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QTextStream>

namespace AppIcons {

namespace {

std::function<std::optional<QIcon>(const QString&)>& lookupOverride()
{
    static std::function<std::optional<QIcon>(const QString&)> lookup;
    return lookup;
}

QHash<QString, std::optional<QIcon>>& appIconCache()
{
    static QHash<QString, std::optional<QIcon>> cache;
    return cache;
}

QHash<QString, std::optional<QIcon>>& highlightsIconCache()
{
    static QHash<QString, std::optional<QIcon>> cache;
    return cache;
}

// "kde-foo" names kde/foo.desktop, as the desktop-file id rules say.
QStringList entryPaths(const QString& id, const QString& folder)
{
    // The flat name comes first. All hyphens turn into slashes in the second path, so a-b-c is
    // tried as a-b-c.desktop and a/b/c.desktop, but not as a/b-c.desktop.
    QStringList paths { QDir(folder).filePath(id + QStringLiteral(".desktop")) };
    if (id.contains(QLatin1Char('-')))
        paths << QDir(folder).filePath(
            QString(id).replace(QLatin1Char('-'), QLatin1Char('/')) + QStringLiteral(".desktop"));
    return paths;
}

std::optional<QString> iconKey(const QString& path)
{
    const std::unique_ptr<QFile> file = openFileForReading(path);
    if (!file)
        return std::nullopt;
    QTextStream in(file.get());
    bool inEntry = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Other groups, such as a desktop action's, can hold an Icon= of their own; each group
            // header therefore switches the flag on or off again.
            inEntry = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        if (inEntry && line.startsWith(QStringLiteral("Icon="))) {
            // The 5 skips "Icon=". The first such line settles the result, and an empty value
            // counts as none.
            const QString value = line.mid(5).trimmed();
            return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
        }
    }
    return std::nullopt;
}

std::optional<QIcon> lookUp(const QString& bundleID)
{
    // An override replaces the whole search: when it answers none, the desktop entries are not
    // tried.
    if (lookupOverride())
        return lookupOverride()(bundleID);
    QStringList ids { bundleID };
    ids += AppIdentityTable::linuxIdsFor(bundleID);
    const auto name = desktopEntryIcon(ids, ApplicationDisplayName::applicationFolders());
    if (!name)
        return std::nullopt;
    // An absolute path is loaded as a file, any other value is a name in the icon theme. A null
    // icon becomes none, so callers can fall back.
    QIcon icon = QFileInfo(*name).isAbsolute() ? QIcon(*name) : QIcon::fromTheme(*name);
    if (icon.isNull())
        return std::nullopt;
    return icon;
}

// Without a desktop environment's icon theme (a bare window manager, the offscreen renderer) the
// themed generic icon does not exist: a plain application tile stands in, so no row has a hole.
QIcon paintedGenericIcon()
{
    QIcon icon;
    // All measures are in 24ths of the side: at 48 the unit is 2, so the tile starts at 3 and is
    // 42 wide.
    for (const int side : { 24, 48, 96 }) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const double unit = side / 24.0;
        const QRectF tile(1.5 * unit, 1.5 * unit, 21 * unit, 21 * unit);
        QLinearGradient face(tile.topLeft(), tile.bottomLeft());
        face.setColorAt(0, QColor(0xC9, 0xCD, 0xD3));
        face.setColorAt(1, QColor(0x9A, 0xA0, 0xA8));
        painter.setPen(Qt::NoPen);
        painter.setBrush(face);
        painter.drawRoundedRect(tile, 5 * unit, 5 * unit);
        // A small window on the tile: title bar and body.
        const QRectF window(6 * unit, 7 * unit, 12 * unit, 10 * unit);
        painter.setBrush(QColor(255, 255, 255, 235));
        painter.drawRoundedRect(window, 1.5 * unit, 1.5 * unit);
        painter.setBrush(QColor(0x6B, 0x72, 0x7C));
        painter.drawRect(QRectF(window.left(), window.top(), window.width(), 2.5 * unit));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

std::optional<QString> desktopEntryIcon(const QStringList& desktopIds, const QStringList& folders)
{
    for (const QString& id : desktopIds) {
        for (const QString& folder : folders) {
            for (const QString& path : entryPaths(id, folder)) {
                // The first file that exists decides, even when it has no icon; later folders and
                // ids are not tried then. Ids outrank folders.
                if (QFileInfo::exists(path))
                    return iconKey(path);
            }
        }
    }
    return std::nullopt;
}

std::optional<QIcon> appIconForBundle(const std::optional<QString>& bundleID)
{
    if (!bundleID || bundleID->isEmpty())
        return std::nullopt;
    auto& cache = appIconCache();
    // The stored value is itself optional, so a remembered miss ends here with none instead of a
    // new search.
    if (const auto it = cache.constFind(*bundleID); it != cache.cend())
        return *it;
    const std::optional<QIcon> icon = lookUp(*bundleID);
    cache.insert(*bundleID, icon);
    return icon;
}

QIcon genericIcon()
{
    // Chosen once, on the first call, and kept for the rest of the run.
    static const QIcon icon = [] {
        QIcon themed = QIcon::fromTheme(QStringLiteral("application-x-executable"));
        return themed.isNull() ? paintedGenericIcon() : themed;
    }();
    return icon;
}

std::optional<QIcon> highlightsIcon(const QString& bundleID)
{
    auto& cache = highlightsIconCache();
    if (const auto it = cache.constFind(bundleID); it != cache.cend())
        return *it;
    const std::optional<QIcon> icon = lookUp(bundleID);
    if (!icon)
        qv::log(QStringLiteral("highlights: nessuna icona per %1 (app non installata)").arg(bundleID));
    cache.insert(bundleID, icon);
    return icon;
}

void setLookupForTesting(std::function<std::optional<QIcon>(const QString&)> lookup)
{
    // The caches are emptied with the swap, or identifiers already seen would keep the previous
    // lookup's answers.
    lookupOverride() = std::move(lookup);
    appIconCache().clear();
    highlightsIconCache().clear();
}

} // namespace AppIcons
