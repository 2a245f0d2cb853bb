#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Judges a command text or an argument vector and every command it runs in turn: the script of
// sh/bash/zsh -c, what follows env, nice, nohup, timeout, xargs and the other wrappers with their
// options, ssh's remote command, eval, find -exec, command substitutions, and the SQL given to a
// database client. Gives the Italian reason of the first destructive command, nothing when none
// matches a destructive rule. It names what is destructive; whether a command is harmless is the
// ShellJudge's to say (a command no rule names may still not be). Nesting and the text examined are bounded: a command too deep or too long to be examined whole
// counts as destructive. One instance per verdict; any thread.
class NestedCommands final {
public:
    static constexpr qsizetype maxCommandLength = 64 * 1024;
    static constexpr int maxDepth = 8;

    [[nodiscard]] std::optional<QString> text(const QString& command);
    [[nodiscard]] std::optional<QString> arguments(const QStringList& argv);

private:
    std::optional<QString> nestedText(const QString& command);
    std::optional<QString> nestedArguments(QStringList argv);
    std::optional<QString> unwrapped(QStringList argv);
    bool spend(qsizetype characters);

    int m_depth = 0;
    qsizetype m_budget = 4 * maxCommandLength;
};

// The rules on one whole command text (already lower-cased and unescaped) and on each of its
// segments, without looking inside wrappers.
std::optional<QString> flatCommandReason(const QString& lowered);
