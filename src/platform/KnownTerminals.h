#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The one table of the terminals the program knows: how the per-application tables name each (its macOS
// identifier), how a coding agent's hook names it (the program it reports), the agent card's key and name, and
// its Linux identities. Every reader of terminals asks here.
namespace KnownTerminals {

struct Terminal {
    QString appId; // lower-case, the identifier the per-application tables use
    bool terminalApp = true; // false: an editor that hosts terminals (it counts as an editor elsewhere)
    QString program; // as the hook reports it; empty: none known
    QString key; // the agent card's key; empty: the card keys it by its program
    QStringList programFragments; // lower-case texts whose presence in the hook's program means this one
    QString displayName; // the card's name; empty: the interface's word for "terminal"
    QStringList linuxIds; // desktop-file ids and lower-cased WM_CLASS names
};

// In the order a hook's program is matched against the fragments: the first match wins.
[[nodiscard]] const std::vector<Terminal>& all();

[[nodiscard]] const Terminal* byProgram(const QString& program);
[[nodiscard]] const Terminal* byKey(const QString& key);
// The first whose fragment the program (lower-cased) contains.
[[nodiscard]] const Terminal* byProgramFragment(const QString& program);
// The identifiers of the terminal applications (editors that host terminals left out).
[[nodiscard]] QStringList terminalAppIds();

} // namespace KnownTerminals
