#pragma once

#include "agent/bridge/CommandContext.h"
#include "agent/bridge/ShellScript.h"

#include <optional>

// Judges a command text as the shell would run it: harmless only when the reader follows it whole
// and each command, substitution and redirection in it is one of the harmless forms, the folder of
// every relative path followed through `cd`. Gives why it is not harmless, or nothing. The project
// and the home come from the thread's WriteTargets::Place. Any thread.
class ShellJudge final {
public:
    [[nodiscard]] std::optional<QString> text(const QString& command);
    // An argument vector, judged as the words of one command.
    [[nodiscard]] std::optional<QString> arguments(const QStringList& argv);

private:
    std::optional<QString> script(const ShellScript& script, CommandContext& context);
    std::optional<QString> command(const ShellCommand& command, CommandContext& context);
    std::optional<QString> redirections(const ShellCommand& command, CommandContext& context);
    // sh -c 'script', bash -lc 'script': the script is judged as a command text of its own.
    std::optional<std::optional<QString>> shellScript(const QList<ShellWord>& args, CommandContext& context);

    int m_depth = 0;
};
