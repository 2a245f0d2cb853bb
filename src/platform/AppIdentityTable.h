#pragma once

#include <QStringList>

// The Linux identities (desktop-file ids and lower-cased WM_CLASS names) of applications that the
// per-application tables know by their macOS bundle identifiers. Everything is lower-case.
namespace AppIdentityTable {

// The Linux ids of one macOS bundle identifier; empty when there is no Linux counterpart.
[[nodiscard]] QStringList linuxIdsFor(const QString& macBundleId);
// The macOS bundle identifiers whose Linux ids include this one (compared lower-cased); empty when none.
[[nodiscard]] QStringList macBundleIdsFor(const QString& linuxId);
// A macOS identifier list followed by the Linux ids of its entries (no duplicates).
[[nodiscard]] QStringList withLinuxIds(const QStringList& macBundleIds);
// Prefixes that mark a family of applications on Linux (JetBrains IDEs announce "jetbrains-<ide>").
inline constexpr const char* linuxJetBrainsPrefix = "jetbrains-";

} // namespace AppIdentityTable
