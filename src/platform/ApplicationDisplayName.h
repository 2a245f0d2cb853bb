#pragma once

#include <QString>
#include <QStringList>

#include <optional>

struct ApplicationIdentity;

// The name an application shows its user, read from what the desktop already knows: the Name= of its
// desktop entry (in the UI locale when the entry has a translation), else its WM_CLASS class.
namespace ApplicationDisplayName {

// The "applications" folders of the XDG data folders, the user's own first.
[[nodiscard]] QStringList applicationFolders();
// The Name= of the desktop entry with this desktop-file id ("org.gnome.Terminal", or "kde-foo" for
// kde/foo.desktop) in the first folder that has it; none when there is no entry or it has no name.
// locale: "it_IT" style; Name[it_IT] then Name[it] win over Name.
[[nodiscard]] std::optional<QString> fromDesktopEntry(
    const QString& desktopId, const QStringList& folders, const QString& locale);
// The entry's name for the identity's id, else its WM_CLASS class; none when it has neither.
[[nodiscard]] std::optional<QString> forIdentity(
    const ApplicationIdentity& identity, const QStringList& folders, const QString& locale);
// The same for an application id as the dictation road keeps it: the frontmost application's WM_CLASS
// serves as the fall-back only while that application still has the id.
[[nodiscard]] std::optional<QString> forApplicationId(const QString& appId);

} // namespace ApplicationDisplayName
