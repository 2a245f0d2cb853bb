#pragma once

#include "admin/AdminCheck.h"

#include <QList>
#include <QRect>
#include <QString>

#include <optional>

// The settings window's pages by id, the sidebar's entries and the developer page's window growth.
namespace SettingsPageIds {

inline const QString general = QStringLiteral("general");
inline const QString dictation = QStringLiteral("dictation");
inline const QString appearance = QStringLiteral("appearance");
inline const QString sounds = QStringLiteral("sounds");
inline const QString advanced = QStringLiteral("advanced");
inline const QString connectors = QStringLiteral("connectors");
inline const QString mcp = QStringLiteral("mcp");
inline const QString account = QStringLiteral("account");
inline const QString team = QStringLiteral("team");
inline const QString privacy = QStringLiteral("privacy");
inline const QString dev = QStringLiteral("dev");

// Every id with a page, SETTINGS ids first, then ACCOUNT ids.
[[nodiscard]] const QList<QString>& knownIds();

} // namespace SettingsPageIds

// The resolved page id: aliases "system" (general), "vibe" (dictation), "developer" (dev); a known id
// itself; anything else, or none, "general". Exact, case-sensitive comparisons.
[[nodiscard]] QString canonicalSettingsTab(const std::optional<QString>& id);

// One sidebar entry; the title is already translated.
struct QVSideItem {
    QString id;
    QString title;
    QString icon;
    bool operator==(const QVSideItem&) const = default;
};

namespace SettingsSidebarItems {
// The SETTINGS group, always six rows.
[[nodiscard]] QList<QVSideItem> settingsItems();
// The ACCOUNT group: three rows, and Developer last for an administrator.
[[nodiscard]] QList<QVSideItem> accountItems(bool isAdmin);
// The id of the row marked for a navigator value: its resolved id when a row has it, else none.
[[nodiscard]] std::optional<QString> selectedRow(const QString& navigatorTab, bool isAdmin);
// The page shown for a navigator value: "dev" shows General for anybody but an administrator.
[[nodiscard]] QString pageFor(const QString& navigatorTab, bool isAdmin);
} // namespace SettingsSidebarItems

// The frame the window takes when the developer page is chosen: at least 1280 x 840 about its centre,
// inside the visible frame less 40 on each axis; none when the frame stays as it is. Without a screen the
// visible frame is (0, 0, 1280, 840).
[[nodiscard]] std::optional<QRect> developerPageFrame(const QRect& current, const std::optional<QRect>& visible);

