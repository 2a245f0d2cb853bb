/*
 * Judges a sed call without running it, where an empty result means no objection. problem()
 * separates the options, the scripts and the files, and hands each script to a Reader. The Reader
 * moves a single position forward through addresses and commands, asking the shared CommandContext
 * about the files they name. The first problem found ends the reading, and syntax the Reader does
 * not know is itself a problem. The file operands are judged last, as writes or as reads depending
 * on -i.
 */
#include "agent/bridge/SedScript.h"

#include "agent/bridge/CommandArguments.h"

namespace SedScript {
namespace {
using Kind = ConfirmationReasons::Kind;

// Keeps only a reference to the script, so the text must outlive the Reader; scriptProblem() uses
// it as a temporary within one expression.
class Reader {
public:
    Reader(const QString& script, CommandContext& context)
        : m_s(script)
        , m_context(context)
    {
    }

    // Each round takes an optional address or range, any "!" and one command. For "1,+3p" it
    // passes 1, the comma, the plus and 3, then command() takes p.
    FormProblem read()
    {
        while (m_at < m_s.size()) {
            skipBlanks(true);
            if (m_at >= m_s.size())
                break;
            if (!skipAddress())
                return reasonOf(Kind::unreadable);
            // Separators are not skipped here, so in "1;p" the command read is ";", which is
            // unreadable.
            skipBlanks(false);
            if (peek() == QLatin1Char(',')) {
                ++m_at;
                skipBlanks(false);
                if (peek() == QLatin1Char('+') || peek() == QLatin1Char('~'))
                    ++m_at;
                if (!skipAddress())
                    return reasonOf(Kind::unreadable);
            }
            skipBlanks(false);
            while (peek() == QLatin1Char('!')) {
                ++m_at;
                skipBlanks(false);
            }
            if (auto problem = command())
                return problem;
        }
        return std::nullopt;
    }

private:
    // Past the end this gives a null character, which matches no digit or letter tested, so
    // callers need no bounds check of their own.
    QChar peek() const { return m_at < m_s.size() ? m_s.at(m_at) : QChar(); }

    void skipBlanks(bool separators)
    {
        while (m_at < m_s.size()) {
            const QChar c = m_s.at(m_at);
            if (c == QLatin1Char(' ') || c == QLatin1Char('\t')
                || (separators && (c == QLatin1Char(';') || c == QLatin1Char('\n'))))
                ++m_at;
            else
                break;
        }
    }

    // A delimited text (regular expression, replacement): true when it closed.
    bool skipDelimited(QChar delimiter)
    {
        while (m_at < m_s.size()) {
            const QChar c = m_s.at(m_at++);
            // The escaped character is stepped over, so in "a\/b/" only the last slash closes. A
            // backslash at the very end leaves the position one past the size, which is why the
            // loops test with "<" and the result is false.
            if (c == QLatin1Char('\\'))
                ++m_at;
            else if (c == delimiter)
                return true;
        }
        return false;
    }

    // A missing address is fine and moves nothing; false means only that a regular expression
    // never closed.
    bool skipAddress()
    {
        const QChar c = peek();
        if (c.isDigit()) {
            while (peek().isDigit() || peek() == QLatin1Char('~'))
                ++m_at;
        } else if (c == QLatin1Char('$')) {
            ++m_at;
        } else if (c == QLatin1Char('/')) {
            ++m_at;
            if (!skipDelimited(QLatin1Char('/')))
                return false;
            while (peek() == QLatin1Char('I') || peek() == QLatin1Char('M'))
                ++m_at;
        } else if (c == QLatin1Char('\\')) {
            // After a backslash the next character is the delimiter: in "\,abc," the position
            // lands on a, and the comma just behind it is what must close the text.
            m_at += 2;
            if (m_at > m_s.size() || !skipDelimited(m_s.at(m_at - 1)))
                return false;
        }
        return true;
    }

    QString restOfLine()
    {
        qsizetype end = m_s.indexOf(QLatin1Char('\n'), m_at);
        if (end < 0)
            end = m_s.size();
        QString rest = m_s.mid(m_at, end - m_at).trimmed();
        m_at = end;
        return rest;
    }

    QString label()
    {
        qsizetype end = m_at;
        while (end < m_s.size() && m_s.at(end) != QLatin1Char(';') && m_s.at(end) != QLatin1Char('\n')
            && m_s.at(end) != QLatin1Char('}'))
            ++end;
        const QString text = m_s.mid(m_at, end - m_at);
        m_at = end;
        return text;
    }

    // The name runs to the end of the line, so "w out.txt; p" names the file "out.txt; p" and no p
    // command follows.
    FormProblem fileCommand(bool writes)
    {
        const QString file = restOfLine();
        ShellWord word;
        word.text = file;
        if (file.isEmpty())
            return reasonOf(Kind::unreadable);
        if (writes)
            return writeProblems({ word }, m_context);
        return m_context.readProblem(word);
    }

    FormProblem command()
    {
        if (m_at >= m_s.size())
            return reasonOf(Kind::unreadable);
        const QChar c = m_s.at(m_at++);
        // Braces count as commands of their own, so the commands inside a block come back through
        // read() and are judged one by one.
        static const QString simple = QStringLiteral("=dDgGhHlnNpPqQxzF{}");
        if (simple.contains(c)) {
            // These may carry a number, as in "q5"; left in place, the 5 would be read as the next
            // command's address.
            if ((c == QLatin1Char('q') || c == QLatin1Char('Q') || c == QLatin1Char('l')) && peek().isDigit())
                while (peek().isDigit())
                    ++m_at;
            return std::nullopt;
        }
        switch (c.unicode()) {
        case '#':
            restOfLine();
            return std::nullopt;
        case ':':
        case 'b':
        case 't':
        case 'T':
        case 'v':
            skipBlanks(false);
            label();
            return std::nullopt;
        case 'a':
        case 'i':
        case 'c':
            // The text goes on to the line's end (a backslash carries it over).
            while (m_at < m_s.size() && m_s.at(m_at) != QLatin1Char('\n'))
                m_at += m_s.at(m_at) == QLatin1Char('\\') ? 2 : 1;
            return std::nullopt;
        case 'r':
        case 'R':
            return fileCommand(false);
        case 'w':
        case 'W':
            return fileCommand(true);
        case 'e':
            // This runs a shell command, so it is refused without reading what follows.
            return reasonOf(Kind::interpreterCode);
        case 'y': {
            const QChar delimiter = peek();
            ++m_at;
            if (!skipDelimited(delimiter) || !skipDelimited(delimiter))
                return reasonOf(Kind::unreadable);
            return std::nullopt;
        }
        case 's':
            return substitution();
        default:
            // The letters above are a closed list: one unknown command makes the whole script
            // unreadable, since where it ends is not known.
            return reasonOf(Kind::unreadable);
        }
    }

    FormProblem substitution()
    {
        const QChar delimiter = peek();
        if (delimiter.isNull() || delimiter == QLatin1Char('\n') || delimiter == QLatin1Char('\\'))
            return reasonOf(Kind::unreadable);
        ++m_at;
        if (!skipDelimited(delimiter) || !skipDelimited(delimiter))
            return reasonOf(Kind::unreadable);
        // The flags decide the result: "s/a/b/ge" is refused at e, while "s/a/b/gw out.txt" passes
        // g and judges out.txt as a write. Any other character ends the flags and is left for
        // read().
        while (m_at < m_s.size()) {
            const QChar flag = m_s.at(m_at);
            if (flag == QLatin1Char('e'))
                return reasonOf(Kind::interpreterCode);
            if (flag == QLatin1Char('w')) {
                ++m_at;
                return fileCommand(true);
            }
            if (!(flag.isDigit() || QStringView(u"gpiImM").contains(flag)))
                break;
            ++m_at;
        }
        return std::nullopt;
    }

    const QString& m_s;
    CommandContext& m_context;
    qsizetype m_at = 0;
};
} // namespace

FormProblem scriptProblem(const QString& script, CommandContext& context)
{
    return Reader(script, context).read();
}

FormProblem problem(const CommandForm& form, CommandContext& context)
{
    const OptionSpec spec { QStringLiteral("nrEsuzi"), QStringLiteral("efl"),
        { "--quiet", "--silent", "--regexp-extended", "--separate", "--unbuffered", "--null-data", "--posix",
            "--debug", "--sandbox", "--in-place", "--follow-symlinks", "--zero-terminated" },
        { "--expression", "--file", "--line-length" }, false };
    // -i takes its backup suffix glued (-i.bak), never as the next word.
    QList<ShellWord> args;
    bool inPlace = false;
    for (const ShellWord& word : form.args) {
        // A bundle is cut at its i: "-ni.bak" leaves "-n" for the option reader and drops the
        // suffix, while "-i" leaves a bare dash, which is not kept.
        if (isOptionWord(word) && !word.text.startsWith(QLatin1String("--")) && word.text.contains(QLatin1Char('i'))) {
            const qsizetype at = word.text.indexOf(QLatin1Char('i'));
            inPlace = true;
            ShellWord rest = word;
            rest.text = word.text.left(at);
            if (rest.text.size() > 1)
                args.append(rest);
            continue;
        }
        if (word.text == QLatin1String("--in-place") || word.text.startsWith(QLatin1String("--in-place=")))
            inPlace = true;
        else
            args.append(word);
    }
    const CommandArguments arguments = CommandArguments::read(args, spec);
    if (!arguments.ok)
        return reasonOf(Kind::unknownCommand);
    // The commands would come from a file whose text is not read here, so they cannot be judged.
    if (!arguments.valuesOf({ "-f", "--file" }).isEmpty())
        return reasonOf(Kind::interpreterCode);
    QList<ShellWord> files = arguments.operands;
    QList<ShellWord> scripts = arguments.valuesOf({ "-e", "--expression" });
    if (scripts.isEmpty()) {
        if (files.isEmpty())
            return reasonOf(Kind::unreadable);
        // Without -e the first operand is the script; it is taken out of the files so that it is
        // not judged as a path too.
        scripts.append(files.takeFirst());
    }
    for (const ShellWord& script : scripts) {
        // The shell fills in such a script later, so the text seen here is not what sed would run.
        if (!script.isFixed() && (script.variable || script.substituted))
            return reasonOf(Kind::builtByShell);
        if (auto problem = scriptProblem(script.text, context))
            return problem;
    }
    if (inPlace)
        return writeProblems(files, context);
    return readProblems(files, context);
}
} // namespace SedScript
