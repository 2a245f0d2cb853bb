#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A command text cut the way a shell reads it: simple commands (split at ; & | line feeds and
// parentheses outside quotes) as word lists with their quotes and escapes removed, and the texts a
// command substitution would run ($(…), <(…), >(…), `…`). A substitution's output is not known: it
// adds nothing to its word, and a word made of it alone is no word. Pure; any thread.
struct ShellWords {
    struct Command {
        QStringList words;
        // The substitutions inside this command's words.
        QStringList substitutions;
        // The words as written, each substitution standing as "$(…)": what the command word was
        // made of, when a substitution alone made it.
        QStringList rawWords;
        // The command reads the output of the one before it (a single "|" or "|&" stood between).
        bool piped = false;
    };
    QList<Command> commands;
    QStringList substitutions;

    [[nodiscard]] static ShellWords parse(const QString& text);
};
