/*
 * Judges an awk command line by splitting its program into tokens and looking for constructs that
 * start commands, read further files or write files. problem() reads the options, takes the first
 * operand as the program for programProblem(), and passes the remaining file operands to
 * readProblems(). Tokens are needed because one character has several meanings: a slash divides or
 * opens a regular expression, and > compares or redirects. An empty FormProblem means no
 * objection; a program that cannot be split into tokens is itself an objection.
 */
#include "agent/bridge/AwkProgram.h"

#include "agent/bridge/CommandArguments.h"

#include <QRegularExpression>

namespace AwkProgram {
namespace {
using Kind = ConfirmationReasons::Kind;

// end stands for a newline, a semicolon or a brace, not for the end of the input. Strings and
// regular expressions have their own kinds so that programProblem() does not take their contents
// for operators or function names.
enum class TokenKind { word, symbol, string, regex, end };

struct Token {
    TokenKind kind;
    QString text;
};

// The program's tokens, its strings and regular expressions as single tokens; nothing when it
// cannot be read (an unclosed string or expression).
std::optional<QList<Token>> tokens(const QString& program)
{
    QList<Token> out;
    qsizetype i = 0;
    // Decides from the token before a slash what the slash means. After an operand, such as a
    // name, a number, a string or a closing bracket, it divides, as in "a / b"; at the start,
    // after a statement end, after an operator or after words like print it opens a regular
    // expression, as in "$1 ~ /x/".
    const auto regexAllowed = [&out]() {
        if (out.isEmpty())
            return true;
        const Token& last = out.last();
        if (last.kind == TokenKind::end)
            return true;
        if (last.kind == TokenKind::symbol)
            return last.text != QLatin1String(")") && last.text != QLatin1String("]")
                && last.text != QLatin1String("$");
        return last.kind == TokenKind::word
            && (last.text == QLatin1String("print") || last.text == QLatin1String("printf")
                || last.text == QLatin1String("return") || last.text == QLatin1String("in"));
    };
    while (i < program.size()) {
        const QChar c = program.at(i);
        // A backslash before a newline continues the statement. It has to be tested before the
        // newline itself, which would add an end token and clear the print state in
        // programProblem() halfway through a statement.
        if (c == QLatin1Char('\\') && i + 1 < program.size() && program.at(i + 1) == QLatin1Char('\n')) {
            i += 2;
        } else if (c == QLatin1Char('\n') || c == QLatin1Char(';') || c == QLatin1Char('{') || c == QLatin1Char('}')) {
            out.append({ TokenKind::end, QString(c) });
            ++i;
        } else if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('#')) {
            // Stops in front of the newline, so that the next round still records it as a
            // statement end.
            while (i < program.size() && program.at(i) != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('"') || (c == QLatin1Char('/') && regexAllowed())) {
            qsizetype j = i + 1;
            // An escaped character is stepped over together with its backslash, so \" does not
            // close a string. The double step can land beyond the end, which the >= test below
            // covers.
            while (j < program.size() && program.at(j) != c)
                j += program.at(j) == QLatin1Char('\\') ? 2 : 1;
            if (j >= program.size())
                return std::nullopt;
            out.append({ c == QLatin1Char('"') ? TokenKind::string : TokenKind::regex, program.mid(i + 1, j - i - 1) });
            i = j + 1;
        } else if (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.')) {
            // Numbers are read as words too, dots included, so 1.5 is one token and a slash after
            // it divides.
            qsizetype j = i;
            while (j < program.size()
                && (program.at(j).isLetterOrNumber() || program.at(j) == QLatin1Char('_')
                    || program.at(j) == QLatin1Char('.')))
                ++j;
            out.append({ TokenKind::word, program.mid(i, j - i) });
            i = j;
        } else {
            // Two-character operators first, so "||", ">=" and ">>" stay one token.
            static const QStringList pairs = { "||", "&&", ">=", "<=", "==", "!=", ">>", "++", "--",
                "+=", "-=", "*=", "/=", "%=", "^=", "**", "!~" };
            // At the last character this holds one character only, which matches no pair and falls
            // to the single-symbol case.
            const QString two = program.mid(i, 2);
            if (pairs.contains(two)) {
                out.append({ TokenKind::symbol, two });
                i += 2;
            } else {
                out.append({ TokenKind::symbol, QString(c) });
                ++i;
            }
        }
    }
    return out;
}
} // namespace

// Walks the tokens once with two pieces of state: printing, set by print or printf until the
// statement ends, and depth, the parentheses open since then. A > redirects only while printing
// and outside parentheses, so print $1 > "f" is refused, while print ($1 > 2) passes as a
// comparison.
FormProblem programProblem(const QString& program)
{
    const auto read = tokens(program);
    if (!read)
        return reasonOf(Kind::unreadable);
    bool printing = false;
    int depth = 0;
    for (qsizetype i = 0; i < read->size(); ++i) {
        const Token& token = read->at(i);
        if (token.kind == TokenKind::end) {
            printing = false;
            depth = 0;
            continue;
        }
        // Words are compared whole: a variable called mysystem is not system(), and the string
        // "system" is of another kind and is skipped below.
        if (token.kind == TokenKind::word) {
            if (token.text == QLatin1String("system"))
                return reasonOf(Kind::interpreterCode);
            // getline reads any file it is given (getline l < "/home/u/.ssh/id_ed25519"); ENVIRON
            // and PROCINFO give the home and the environment to build such a name from.
            // ARGV and ARGC choose the files read after the program starts.
            if (token.text == QLatin1String("getline") || token.text == QLatin1String("ENVIRON")
                || token.text == QLatin1String("PROCINFO") || token.text == QLatin1String("ARGV")
                || token.text == QLatin1String("ARGC"))
                return reasonOf(Kind::keyRead);
            if (token.text == QLatin1String("print") || token.text == QLatin1String("printf")) {
                printing = true;
                depth = 0;
            }
            continue;
        }
        if (token.kind != TokenKind::symbol)
            continue;
        // | runs a command; @include and @load read awk code or load a library.
        if (token.text == QLatin1String("|") || token.text == QLatin1String("@"))
            return reasonOf(Kind::interpreterCode);
        if (token.text == QLatin1String("(")) {
            ++depth;
        } else if (token.text == QLatin1String(")")) {
            // Depth can fall below zero when the opening parenthesis came before print, hence the
            // <= 0 test for a redirection.
            --depth;
        } else if (printing && depth <= 0 && (token.text == QLatin1String(">") || token.text == QLatin1String(">>"))) {
            return reasonOf(Kind::outsideProject);
        }
    }
    return std::nullopt;
}

FormProblem problem(const CommandForm& form, CommandContext& context)
{
    // The lists leave out -f, -l, -i and -E, which bring in program text or extensions that are
    // not on the command line.
    const OptionSpec spec { QStringLiteral("bcCgMNOPrstSVYZ"), QStringLiteral("Fv"),
        { "--characters-as-bytes", "--traditional", "--copyright", "--posix", "--re-interval", "--sandbox", "--lint",
            "--optimize", "--version", "--use-lc-numeric", "--csv", "--bignum" },
        { "--field-separator", "--assign" }, false };
    const CommandArguments arguments = CommandArguments::read(form.args, spec);
    if (!arguments.ok)
        return reasonOf(Kind::interpreterCode);
    // Without an operand there is no program to judge; asking for the version is the one such call
    // let through.
    if (arguments.operands.isEmpty())
        return arguments.has(QStringLiteral("--version")) ? FormProblem() : reasonOf(Kind::unreadable);
    const ShellWord& program = arguments.operands.first();
    // The shell has yet to fill in such a word, so the tokens read here would not be the ones awk
    // receives.
    if (program.variable || program.substituted)
        return reasonOf(Kind::builtByShell);
    if (auto problem = programProblem(program.text))
        return problem;
    QList<ShellWord> files;
    // awk takes an operand like n=5 as a variable assignment, so it is not checked as a file. One
    // that starts with a slash, such as /data/a=b, cannot begin with a variable name and stays a
    // file.
    for (const ShellWord& word : arguments.operands.mid(1))
        if (!word.text.contains(QLatin1Char('=')) || word.text.startsWith(QLatin1Char('/')))
            files.append(word);
    return readProblems(files, context);
}
} // namespace AwkProgram
