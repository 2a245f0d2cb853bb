#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// A command text read the way a shell reads it, to judge what it would run: simple commands with
// their words (quotes and escapes removed), their redirections and the text they get on their
// input (here-documents, here-strings), in the order the shell meets them; the scripts of command
// and process substitutions as scripts of their own. What the reader cannot follow whole (an
// unmatched quote or parenthesis, a parameter expansion that runs code) makes the script
// unreadable. Pure; any thread.
struct ShellWord {
    QString text;
    // Parts the shell fills in when it runs: a variable ($x, ${x}, $'…'), a substitution, an
    // arithmetic expansion, ~user.
    bool variable = false;
    bool substituted = false;
    // Unquoted * ? [ and {a,b} / {1..3}: the shell turns the word into other words.
    bool glob = false;
    bool braces = false;

    // The word is the same text whenever it runs.
    [[nodiscard]] bool isFixed() const { return !variable && !substituted && !glob && !braces; }
};

struct ShellRedirection {
    int fd = -1; // the number written before the operator, -1 when none
    QString op; // ">", ">>", ">|", "<", "<>", ">&", "<&", "&>", "&>>", "<<", "<<-", "<<<"
    ShellWord target;
    [[nodiscard]] bool writes() const;
    // 2>&1, >&2, <&0, 1>&-: one descriptor made a copy of another.
    [[nodiscard]] bool duplicates() const;
};

struct ShellScript;

struct ShellCommand {
    QList<ShellWord> words;
    QList<ShellRedirection> redirections;
    // The text of a here-document or here-string given to the command.
    QString input;
    bool hasInput = false;
    // The command reads the output of the one before it.
    bool piped = false;
    // How many parentheses (subshells) the command stands in.
    int subshell = 0;
    // The scripts its words and redirections substitute, in order.
    QList<std::shared_ptr<ShellScript>> substitutions;

    [[nodiscard]] QStringList texts() const;
};

struct ShellScript {
    QList<ShellCommand> commands;
    bool readable = true;
    QString problem; // why it is not readable (for tests and logs)

    static constexpr int maxDepth = 8;
    [[nodiscard]] static ShellScript read(const QString& text);
};
