#pragma once

#include <QString>

// The scripts that find an agent's Terminal tab or iTerm session, and read the front tab's tty.
namespace TerminalScripts {

// Backslashes doubled first, then quotation marks escaped, for a quoted script string.
QString embed(const QString& id);
QString terminalTabScript(const QString& tty);
QString itermSessionScript(const QString& sessionID);
QString frontTabScript();

} // namespace TerminalScripts
