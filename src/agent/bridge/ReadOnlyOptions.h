#pragma once

#include "agent/bridge/CommandArguments.h"

#include <QStringList>

#include <optional>

// The closed list of options each reading command may be given (those that read files and those
// whose operands are only words), and which of them name a file the command reads. A command that is
// not listed is not a reading command. Pure; any thread.
struct ReadOnlyOptions {
    OptionSpec spec;
    QStringList fileValues; // options whose value is a file read
    // The operands are words (sets, patterns), never files.
    bool wordOperands = false;

    [[nodiscard]] static std::optional<ReadOnlyOptions> of(const QString& name);
};
