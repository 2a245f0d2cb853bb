#pragma once

#include "agent/bridge/ShellScript.h"

#include <QList>
#include <QSet>
#include <QString>

#include <utility>

// A command's arguments sorted into options, option values and operands by the options the command
// is known to take. Short options may be bundled (-la) and take their value glued (-j4) or as the
// next word; long options take it after "=" or as the next word; "--" ends the options. An option the
// command is not known to take makes the reading fail, unless any option is accepted. Pure.
struct OptionSpec {
    QString shortFlags;
    QString shortValued;
    QSet<QString> longFlags;
    QSet<QString> longValued;
    bool anyOption = false;
    // Long options may be written with one dash too (-race, -timeout=5m), as go and clang-tidy take them.
    bool singleDashLong = false;
    // The first operand ends the options (echo, printf, test): a later "-x" is a word like any other.
    bool operandEndsOptions = false;
    // Short options whose value, when there is one, is glued to them (date -Iseconds, lsof -i:8080).
    QString shortGluedOptional;
};

struct CommandArguments {
    bool ok = true;
    QString unknownOption;
    QStringList flags;
    QList<std::pair<QString, ShellWord>> values; // "-o" / "--output" and the value given
    QList<ShellWord> operands;

    [[nodiscard]] static CommandArguments read(const QList<ShellWord>& args, const OptionSpec& spec);
    [[nodiscard]] bool has(const QString& option) const;
    [[nodiscard]] QList<ShellWord> valuesOf(const QStringList& options) const;
};

// True when the word is an option: it starts with "-" and is more than "-".
bool isOptionWord(const ShellWord& word);
