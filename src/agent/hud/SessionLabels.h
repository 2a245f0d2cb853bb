#pragma once

#include "agent/bridge/AgentSessionStore.h"

#include <QHash>
#include <QList>
#include <QString>

// How a card names its session: by the terminal it runs in, numbered among sessions of the same kind of
// terminal. Pure; the display names go through translate.
namespace SessionLabels {
// A short lower-case key of the terminal program ("terminal", "iterm", "vscode", "tmux", "shell", …).
[[nodiscard]] QString terminalKey(const TerminalIdentity& terminal);
[[nodiscard]] QString terminalDisplayName(const TerminalIdentity& terminal);
// Session id -> label, for every given session.
[[nodiscard]] QHash<QString, QString> sessionLabels(const QList<AgentSessionStore::Session>& sessions);
} // namespace SessionLabels
