#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

// Judges a tool request by the tool's name and every value of its input. A tool is harmless only
// when its name is on one of the closed lists and its input has the shape that list reads: a shell
// tool's command (a string, or for the tools that take one an argument vector) goes through the
// whole shell judge; a terminal-typing tool's text too; a file tool's every string that is not the
// content written is a file it writes; a reading tool's every string that can be a path or a URI
// must be readable. Any other tool, and any key or type a list does not read, needs confirmation.
// The project and home come from the thread's WriteTargets::Place. Any thread.
class ToolInputJudge final {
public:
    // Why the request is not harmless, or nothing.
    [[nodiscard]] static std::optional<QString> problem(const QString& toolName, const QJsonValue& input);
    // A shell command judged whole; a destructive rule's own reason wins where one matches.
    [[nodiscard]] static std::optional<QString> commandProblem(const QString& command);
};
