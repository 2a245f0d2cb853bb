/*
 * Gives the rules for single commands shared ways to pick out a command's words and to judge the
 * ones that name files. The functions that take a list go through it in order and stop at the
 * first reason the CommandContext gives; nothing returned means no word raised one. The context
 * also changes on the way, as written files are noted in it for later checks of the same request.
 */
#include "agent/bridge/CommandForm.h"

#include "agent/bridge/CommandArguments.h"

#include <QRegularExpression>

QStringList CommandForm::texts() const
{
    QStringList out;
    for (const ShellWord& word : args)
        out.append(word.text);
    return out;
}

// The pointer leads into args, so it holds only while the form lives and args stays unchanged.
const ShellWord* CommandForm::firstOperand() const
{
    for (const ShellWord& word : args)
        if (!isOptionWord(word))
            return &word;
    return nullptr;
}

FormProblem reasonOf(ConfirmationReasons::Kind kind)
{
    return ConfirmationReasons::text(kind);
}

FormProblem readProblems(const QList<ShellWord>& words, const CommandContext& context)
{
    for (const ShellWord& word : words)
        if (auto problem = context.readProblem(word))
            return problem;
    return std::nullopt;
}

FormProblem writeProblems(const QList<ShellWord>& words, CommandContext& context, bool content)
{
    for (const ShellWord& word : words) {
        if (auto problem = context.writeProblem(word))
            return problem;
        // Noted only after its own check has passed. When a later word fails, the earlier ones
        // stay noted.
        if (content)
            context.noteWritten(word);
    }
    return std::nullopt;
}

FormProblem pathLikeProblems(const QList<ShellWord>& words, CommandContext& context)
{
    for (const ShellWord& word : words) {
        QString text = word.text;
        // An option's value after "=", and a variable's value in NAME=value (make clean OUT=~/x).
        static const QRegularExpression assignment(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.]*="));
        // OUT=~/x is judged as ~/x, and -C/home/u as /home/u; an option with neither "=" nor a
        // glued path is skipped.
        if (isOptionWord(word) || assignment.match(text).hasMatch()) {
            const qsizetype equals = text.indexOf(QLatin1Char('='));
            // A value glued to a short option: -C/home/u, -I~/x.
            const bool glued = equals < 0 && !text.startsWith(QLatin1String("--")) && text.size() > 2
                && (text.at(2) == QLatin1Char('/') || text.at(2) == QLatin1Char('~') || text.at(2) == QLatin1Char('.'));
            if (equals < 0 && !glued)
                continue;
            text = glued ? text.mid(2) : text.mid(equals + 1);
        }
        if (word.variable || word.substituted)
            return reasonOf(ConfirmationReasons::Kind::unknownPath);
        const bool pathLike = text.contains(QLatin1Char('/')) || text == QLatin1String(".")
            || text == QLatin1String("..") || text.startsWith(QLatin1Char('~'));
        if (text.contains(QLatin1String("://")))
            continue;
        // The copy keeps the word's other marks, and only the text is cut down to the value.
        ShellWord path = word;
        path.text = text;
        // A bare name may still be a link of the project's that leads out of it.
        if (!pathLike) {
            if (auto problem = context.readProblem(path))
                return problem;
            continue;
        }
        if (auto problem = context.readProblem(path))
            return problem;
        if (auto problem = context.writeProblem(path))
            return problem;
        // A build file or a folder a tool is pointed at comes from the project, not a temporary folder.
        if (!context.withinProject(path))
            return reasonOf(ConfirmationReasons::Kind::outsideProject);
    }
    return std::nullopt;
}

// The 2 stands for the leading dashes, which name must carry too: with shortest 3, "--rec=1" is
// cut to "--rec" (5 characters) and fits "--recursive", while "--re" is too short.
bool abbreviates(const QString& option, const QString& name, int shortest)
{
    const QString given = option.section(QLatin1Char('='), 0, 0);
    return given.size() >= shortest + 2 && name.startsWith(given);
}
