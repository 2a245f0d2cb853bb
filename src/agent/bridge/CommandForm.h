#pragma once

#include "agent/bridge/CommandContext.h"
#include "agent/bridge/ShellScript.h"

#include <QList>
#include <QString>

#include <optional>

// One command as a family of harmless forms sees it: its name (the last part of its path), its
// arguments, and the command it came from (for what it reads on its input).
struct CommandForm {
    QString name;
    QList<ShellWord> args;
    const ShellCommand* command = nullptr;

    [[nodiscard]] QStringList texts() const;
    // The first argument that is not an option, or nothing.
    [[nodiscard]] const ShellWord* firstOperand() const;
};

// Why a form is not harmless; nothing when it is.
using FormProblem = std::optional<QString>;

// Reasons shared by the families.
FormProblem reasonOf(ConfirmationReasons::Kind kind);
// The first problem among the words read as files.
FormProblem readProblems(const QList<ShellWord>& words, const CommandContext& context);
// The first problem among the words written as files; with content, each then counts as written by
// the request (a changed mode or a new folder does not).
FormProblem writeProblems(const QList<ShellWord>& words, CommandContext& context, bool content = true);
// Words that look like paths (with a "/", ".", "..", "~") must stay in the project.
FormProblem pathLikeProblems(const QList<ShellWord>& words, CommandContext& context);
// A long option, or its unambiguous abbreviation, of one of these names.
bool abbreviates(const QString& option, const QString& name, int shortest = 3);
