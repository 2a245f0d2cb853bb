/*
 * Resolves a requested tab id in two steps: canonicalSettingsTab() turns aliases and unknown ids
 * into a known page id, then the sidebar functions apply the administrator's rights to it. The
 * marked row and the page shown are worked out separately and can differ. The window growth for
 * the developer page is plain geometry, independent of the ids.
 */
#include "settings/SettingsPageIds.h"

#include "core/Localization.h"

#include <QStringList>

#include <algorithm>

namespace SettingsPageIds {

const QList<QString>& knownIds()
{
    // Built once, on the first call. "advanced" is listed although no sidebar row carries it, so
    // that page can be shown with no row marked.
    static const QList<QString> ids { general, dictation, appearance, sounds, advanced, connectors, mcp, account, team,
        privacy, dev };
    return ids;
}

} // namespace SettingsPageIds

QString canonicalSettingsTab(const std::optional<QString>& id)
{
    if (!id)
        return SettingsPageIds::general;
    if (*id == QLatin1String("system"))
        return SettingsPageIds::general;
    if (*id == QLatin1String("vibe"))
        return SettingsPageIds::dictation;
    // Only the name is resolved here; whether the user may see the page is left to pageFor().
    if (*id == QLatin1String("developer"))
        return SettingsPageIds::dev;
    if (SettingsPageIds::knownIds().contains(*id))
        return *id;
    return SettingsPageIds::general;
}

namespace SettingsSidebarItems {

// The rows are built anew on each call, so the titles are translated at that moment and not kept
// from an earlier one.
QList<QVSideItem> settingsItems()
{
    using namespace SettingsPageIds;
    return {
        { general, translate(QStringLiteral("Generale"), QStringLiteral("General")),
            QStringLiteral("slider.horizontal.3") },
        { dictation, translate(QStringLiteral("Dettatura"), QStringLiteral("Dictation")), QStringLiteral("mic") },
        { appearance, translate(QStringLiteral("Aspetto"), QStringLiteral("Appearance")),
            QStringLiteral("paintbrush") },
        { sounds, translate(QStringLiteral("Suoni e avvisi"), QStringLiteral("Sounds and alerts")),
            QStringLiteral("speaker.wave.2") },
        { connectors, translate(QStringLiteral("Connettori"), QStringLiteral("Connectors")),
            QStringLiteral("app.connected.to.app.below.fill") },
        { mcp, QStringLiteral("MCP"), QStringLiteral("point.3.connected.trianglepath.dotted") },
    };
}

QList<QVSideItem> accountItems(bool isAdmin)
{
    using namespace SettingsPageIds;
    QList<QVSideItem> items {
        { account, QStringLiteral("Account"), QStringLiteral("person.crop.circle") },
        { team, QStringLiteral("Team"), QStringLiteral("person.2") },
        { privacy, translate(QStringLiteral("Dati e privacy"), QStringLiteral("Data and Privacy")),
            QStringLiteral("lock.shield") },
    };
    if (isAdmin)
        items.append(
            { dev, translate(QStringLiteral("Sviluppatore"), QStringLiteral("Developer")), QStringLiteral("hammer") });
    return items;
}

// For "developer" without administrator rights the id resolves to "dev", no row has it and the
// result is none, while pageFor() answers "general" for the same input.
std::optional<QString> selectedRow(const QString& navigatorTab, bool isAdmin)
{
    const QString resolved = canonicalSettingsTab(navigatorTab);
    const auto rows = settingsItems() + accountItems(isAdmin);
    const bool hasRow
        = std::any_of(rows.begin(), rows.end(), [&](const QVSideItem& item) { return item.id == resolved; });
    return hasRow ? std::optional<QString>(resolved) : std::nullopt;
}

QString pageFor(const QString& navigatorTab, bool isAdmin)
{
    const QString resolved = canonicalSettingsTab(navigatorTab);
    if (resolved == SettingsPageIds::dev && !isAdmin)
        return SettingsPageIds::general;
    return resolved;
}

} // namespace SettingsSidebarItems

// Example: a 900 x 600 window at (100, 100) on a visible frame of (0, 0, 1920, 1080) grows to 1280
// x 840; centring gives (-90, -20), which is clamped to (0, 0).
std::optional<QRect> developerPageFrame(const QRect& current, const std::optional<QRect>& visible)
{
    const QRect v = visible.value_or(QRect(0, 0, 1280, 840));
    // The margin wins over the minimum: on a visible width of 1280 the result is 1240, and a
    // window wider than that shrinks.
    const int w = std::min(v.width() - 40, std::max(current.width(), 1280));
    const int h = std::min(v.height() - 40, std::max(current.height(), 840));
    // Only the size is compared, so a window that already has it is not moved, wherever it stands.
    if (w == current.width() && h == current.height())
        return std::nullopt;
    int x = current.x() - (w - current.width()) / 2;
    int y = current.y() - (h - current.height()) / 2;
    // Uses left plus width because QRect::right() is one less than that. The 40 limits the size
    // only; the frame may still touch an edge.
    x = std::max(v.left(), std::min(v.left() + v.width() - w, x));
    y = std::max(v.top(), std::min(v.top() + v.height() - h, y));
    return QRect(x, y, w, h);
}
