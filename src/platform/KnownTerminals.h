#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The one table of the terminals the program knows, one row each: how the per-application tables name it, how a
// coding agent's hook names it, the agent card's key and name, the hook's label, how the router brings an agent's
// tab forward, its Linux identities and how text is pasted into them, and the caret indicator's font. Whatever
// needs to know a terminal reads it here: scripts/check-terminal-table fails on a terminal named anywhere else in
// src/ beyond the few files it lists.
namespace KnownTerminals {

// How the router brings an agent's own tab forward, beyond activating the application.
enum class AgentTab {
    application, // only the application: its front tab is the one that gets the keys
    byTty, // the tab whose tty is the one the hook reported
    bySessionId, // the session whose id the hook reported
};

// The caret indicator's font in the terminal's text when the terminal does not report one.
struct CaretFont {
    QString family; // empty: none named, the size and monospace flag only
    double size = 0;
    bool monospace = false; // only when no family is named: a named one is judged by its name
};

struct Terminal {
    QString appId; // lower-case, the identifier the per-application tables use
    bool terminalApp = true; // false: an editor that hosts terminals (it counts as an editor elsewhere)
    QString program; // as the hook reports it; empty: none known
    QString key; // the agent card's key; empty: the card keys it by its program
    QStringList programFragments; // lower-case texts whose presence in the hook's program means this one
    QString displayName; // the card's name; empty: the interface's word for "terminal"
    QString label; // the name the hook's terminal label starts with; empty: the program as reported
    AgentTab agentTab = AgentTab::application;
    QStringList linuxIds; // desktop-file ids and lower-cased WM_CLASS names pasted into with the paste keys
    // Further Linux identities, of terminals that bind nothing to Ctrl+Shift+V: they are given the text on the
    // PRIMARY selection and Shift+Insert.
    QStringList selectionPasteIds;
    std::optional<CaretFont> caretFont; // none: the caret indicator has no rule of its own for it
};

// In the order a hook's program is matched against the fragments: the first match wins. The first row stands for
// the desktops' own terminals, which report no program of their own.
[[nodiscard]] const std::vector<Terminal>& all();

[[nodiscard]] const Terminal* byProgram(const QString& program);
[[nodiscard]] const Terminal* byKey(const QString& key);
// The first whose fragment the program (lower-cased) contains.
[[nodiscard]] const Terminal* byProgramFragment(const QString& program);
// The identifiers of the terminal applications (editors that host terminals left out).
[[nodiscard]] QStringList terminalAppIds();
// Every Linux identity of the row: those pasted into with the paste keys, then those given the selection.
[[nodiscard]] QStringList linuxIdsOf(const Terminal& terminal);
// Whether the window of this desktop-file id or WM_CLASS (any case) is pasted into through the PRIMARY selection.
[[nodiscard]] bool pastesPrimarySelection(const QString& linuxId);
// The label of the hook's terminal that reported this program (the desktops' own terminal's when empty).
[[nodiscard]] QString labelForProgram(const QString& program);

} // namespace KnownTerminals
