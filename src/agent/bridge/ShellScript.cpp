/*
 * Turns a shell command text into a ShellScript in one pass, without running anything.
 * ShellReader's step() looks at the current character and moves m_at past what it stands for.
 * Characters gather in m_word, endWord() hands the word to m_command as a word or a redirection's
 * target, and endCommand() moves m_command into m_script. A substitution is read by another
 * ShellReader one level deeper and hangs from the command around it, while here-document bodies
 * wait until the line that opened them ends. A refused construct goes through fail(), which stops
 * the loop, so an unreadable script may hold only part of its commands.
 */
#include "agent/bridge/ShellScript.h"

#include <QRegularExpression>

namespace {
bool isShellBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool isNameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isNameCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// A here-document whose operator and delimiter are read but whose body is not: the body starts on
// the next line, and the rest of the opening line still belongs to the commands.
struct PendingHereDocument {
    QString delimiter;
    // Quoting any part of the delimiter makes the body literal, so no substitutions are looked for
    // in it.
    bool quoted = false;
    bool stripTabs = false;
    qsizetype command = 0; // index in the script's commands
};

// Reads from a position to the end of the text, or (for a substitution) to its closing parenthesis.
class ShellReader {
public:
    // The text is held by reference and must outlive the reader.
    ShellReader(const QString& text, qsizetype from, int depth, bool closesAtParenthesis)
        : m_text(text)
        , m_at(from)
        , m_depth(depth)
        , m_closes(closesAtParenthesis)
    {
    }

    // Good for one call per reader, because the script is moved out at the end; the position stays
    // available through end().
    ShellScript read()
    {
        // The command text itself is depth 0, so with a limit of 8 eight nested substitutions are
        // read and the ninth makes the whole script unreadable.
        if (m_depth > ShellScript::maxDepth) {
            fail(QStringLiteral("substitutions nested too deep"));
            return std::move(m_script);
        }
        while (m_at < m_text.size() && m_script.readable) {
            if (step())
                return finish();
        }
        // The loop also ends here after a failure inside the substitution; fail() then keeps that
        // earlier problem.
        if (m_closes)
            fail(QStringLiteral("unclosed substitution"));
        return finish();
    }

    // Where the closing parenthesis of a substitution stood.
    [[nodiscard]] qsizetype end() const { return m_at; }

private:
    ShellScript finish()
    {
        // The last command has no separator after it and is stored here. This must precede the
        // checks below, since ending its last word may register a here-document.
        endCommand();
        if (m_subshell > 0)
            fail(QStringLiteral("unclosed parenthesis"));
        if (!m_hereDocuments.isEmpty())
            fail(QStringLiteral("here-document without its text"));
        return std::move(m_script);
    }

    // The first problem stays, as later ones may only follow from it.
    void fail(const QString& problem)
    {
        if (m_script.readable)
            m_script.problem = problem;
        m_script.readable = false;
    }

    // Gives a null character past the end, so looking ahead needs no bounds check; i must not be
    // negative.
    QChar at(qsizetype i) const { return i < m_text.size() ? m_text.at(i) : QChar(); }

    // One character or construct; true when a substitution's closing parenthesis was met.
    bool step()
    {
        const QChar c = m_text.at(m_at);
        // A # opens a comment only where a word could start: a#b keeps it as text. The line feed
        // is left for the next step, which ends the command and reads waiting here-documents.
        if (c == QLatin1Char('#') && !m_inWord && m_word.text.isEmpty()) {
            while (m_at < m_text.size() && m_text.at(m_at) != QLatin1Char('\n'))
                ++m_at;
            return false;
        }
        if (isShellBlank(c)) {
            endWord();
            ++m_at;
        } else if (c == QLatin1Char('\n')) {
            // The command has to be stored before the bodies are read, because readHereDocuments()
            // finds it by its index among the script's commands.
            endCommand();
            ++m_at;
            readHereDocuments();
        } else if (c == QLatin1Char('\\')) {
            // Before a line feed the backslash joins the two lines and the word goes on. At the
            // end of the text m_at lands one past the size, which the "<" comparisons in the loops
            // allow for.
            if (at(m_at + 1) != QLatin1Char('\n') && m_at + 1 < m_text.size())
                addQuoted(m_text.at(m_at + 1));
            m_at += 2;
        } else if (c == QLatin1Char('\'')) {
            readSingleQuoted();
        } else if (c == QLatin1Char('"')) {
            readDoubleQuoted();
        } else if (c == QLatin1Char('$')) {
            readDollar(false);
        } else if (c == QLatin1Char('`')) {
            readBackquoted();
        } else if (c == QLatin1Char(';')) {
            endCommand();
            ++m_at;
        } else if (c == QLatin1Char('&')) {
            // Tried before & as a separator, or "a &>f" would be cut into two commands.
            if (at(m_at + 1) == QLatin1Char('>')) {
                endWord();
                readRedirection(-1);
            } else {
                endCommand();
                m_at += at(m_at + 1) == QLatin1Char('&') ? 2 : 1;
            }
        } else if (c == QLatin1Char('|')) {
            // The left command is ended first, because endCommand() uses up m_piped for it; the
            // flag set next is for the command on the right. Both | and |& pipe, || does not.
            endCommand();
            const QChar next = at(m_at + 1);
            m_piped = next != QLatin1Char('|');
            m_at += next == QLatin1Char('|') || next == QLatin1Char('&') ? 2 : 1;
        } else if (c == QLatin1Char('(')) {
            // A subshell can open only where a command could start, so f() and a=(1 2) are both
            // refused here.
            if (m_inWord || !m_word.text.isEmpty() || !m_command.words.isEmpty() || !m_command.redirections.isEmpty()) {
                fail(QStringLiteral("parenthesis inside a command (function or array)"));
                return false;
            }
            ++m_subshell;
            ++m_at;
        } else if (c == QLatin1Char(')')) {
            // Stored while m_subshell still counts this level: in (cd a; ls) both commands get 1.
            // With no subshell open, the parenthesis closes the substitution and m_at stays on it
            // for end().
            endCommand();
            if (m_subshell > 0) {
                --m_subshell;
                ++m_at;
            } else if (m_closes) {
                return true;
            } else {
                fail(QStringLiteral("unmatched closing parenthesis"));
            }
        } else if ((c == QLatin1Char('<') || c == QLatin1Char('>')) && at(m_at + 1) == QLatin1Char('(') && !m_inWord
            && m_word.text.isEmpty()) {
            // <(…) and >(…) stand for a pipe to a command judged on its own.
            readSubstitution(m_at + 2);
            // The shell puts a descriptor's path here, so the word counts as fixed text. The inner
            // script remains among the command's substitutions.
            m_word.substituted = false;
            m_word.text = QStringLiteral("/dev/fd/63");
        } else if (c == QLatin1Char('<') || c == QLatin1Char('>')) {
            int fd = -1;
            // Digits touching the operator name its descriptor: 2>f gives fd 2, while in "2 >f"
            // the blank has already made 2 a word. Quoted digits stay a word as well.
            if (m_inWord && !m_quotedPart && !m_word.text.isEmpty() && m_word.isFixed()
                && std::all_of(m_word.text.cbegin(), m_word.text.cend(), [](QChar d) { return d.isDigit(); })) {
                fd = m_word.text.toInt();
                resetWord();
            } else {
                endWord();
            }
            readRedirection(fd);
        } else {
            addPlain(c);
            ++m_at;
        }
        return false;
    }

    void addPlain(QChar c)
    {
        if (c == QLatin1Char('*') || c == QLatin1Char('?'))
            m_word.glob = true;
        // Only a leading tilde is special; endWord() tells ~/ from ~user once the whole word is
        // known.
        if (c == QLatin1Char('~') && !m_inWord && m_word.text.isEmpty())
            m_tildeStart = true;
        m_unquoted += c;
        m_word.text += c;
        m_inWord = true;
    }

    // The blank put in m_unquoted cannot match inside the brace and bracket patterns of endWord():
    // a quoted {a,b} leaves five blanks there and stays one literal word.
    void addQuoted(QChar c)
    {
        m_word.text += c;
        m_unquoted += QLatin1Char(' ');
        m_inWord = true;
        m_quotedPart = true;
    }

    void readSingleQuoted()
    {
        const qsizetype close = m_text.indexOf(QLatin1Char('\''), m_at + 1);
        if (close < 0) {
            fail(QStringLiteral("unmatched single quote"));
            m_at = m_text.size();
            return;
        }
        for (qsizetype i = m_at + 1; i < close; ++i)
            addQuoted(m_text.at(i));
        // Needed for '', which adds no character but is still a word, an empty one.
        m_inWord = true;
        m_quotedPart = true;
        m_at = close + 1;
    }

    void readDoubleQuoted()
    {
        m_inWord = true;
        m_quotedPart = true;
        ++m_at;
        while (m_at < m_text.size() && m_script.readable) {
            const QChar c = m_text.at(m_at);
            if (c == QLatin1Char('"')) {
                ++m_at;
                return;
            }
            // In double quotes a backslash escapes only these characters; before any other it is
            // kept, so "\d" is two characters of text.
            if (c == QLatin1Char('\\') && QStringView(u"$`\"\\\n").contains(at(m_at + 1))) {
                if (at(m_at + 1) != QLatin1Char('\n'))
                    addQuoted(m_text.at(m_at + 1));
                m_at += 2;
            } else if (c == QLatin1Char('$')) {
                readDollar(true);
            } else if (c == QLatin1Char('`')) {
                readBackquoted();
            } else {
                addQuoted(c);
                ++m_at;
            }
        }
        fail(QStringLiteral("unmatched double quote"));
    }

    // $name, ${…}, $(…), $((…)), $'…', $"…".
    void readDollar(bool quoted)
    {
        const QChar next = at(m_at + 1);
        // Set before the construct is read, since some forms add no text to the word and it would
        // otherwise be dropped as empty.
        m_inWord = true;
        if (next == QLatin1Char('[')) {
            // $[…] is the old form of arithmetic expansion.
            fail(QStringLiteral("arithmetic expansion $[…]"));
            m_at = m_text.size();
        } else if (next == QLatin1Char('(') && at(m_at + 2) == QLatin1Char('(')) {
            readArithmetic();
        } else if (next == QLatin1Char('(')) {
            readSubstitution(m_at + 2);
        } else if (next == QLatin1Char('{')) {
            readBracedParameter();
        } else if (next == QLatin1Char('\'') && !quoted) {
            // $'…' decodes escapes the reader does not follow: its text is not known.
            qsizetype i = m_at + 2;
            while (i < m_text.size() && m_text.at(i) != QLatin1Char('\''))
                i += m_text.at(i) == QLatin1Char('\\') ? 2 : 1;
            if (i >= m_text.size())
                fail(QStringLiteral("unmatched single quote"));
            m_word.variable = true;
            m_at = i + 1;
        } else if (next == QLatin1Char('"') && !quoted) {
            ++m_at;
            readDoubleQuoted();
        } else if (isNameStart(next)) {
            qsizetype i = m_at + 1;
            while (i < m_text.size() && isNameCharacter(m_text.at(i)))
                ++i;
            const QString name = m_text.mid(m_at + 1, i - m_at - 1);
            noteParameter(name, QStringLiteral("$") + name);
            m_at = i;
        } else if (next.isDigit() || QStringView(u"@*#?$!-").contains(next)) {
            // A positional parameter takes one digit: $12 is $1 followed by the text 2.
            m_word.variable = true;
            m_word.text += QLatin1Char('$') + QString(next);
            m_at += 2;
        } else {
            // A dollar that opens nothing is plain text, as in a$.
            m_word.text += QLatin1Char('$');
            m_unquoted += QLatin1Char(' ');
            ++m_at;
        }
    }

    // $HOME at the start of a word stays as written, for the path rules to resolve; every other
    // parameter is a value nobody knows yet.
    void noteParameter(const QString& name, const QString& written)
    {
        if (!(name == QLatin1String("HOME") && m_word.text.isEmpty()))
            m_word.variable = true;
        m_word.text += written;
        m_unquoted += QString(written.size(), QLatin1Char(' '));
    }

    void readBracedParameter()
    {
        qsizetype i = m_at + 2;
        int depth = 1;
        for (; i < m_text.size() && depth > 0; ++i) {
            const QChar c = m_text.at(i);
            if (c == QLatin1Char('{'))
                ++depth;
            else if (c == QLatin1Char('}'))
                --depth;
        }
        if (depth > 0) {
            fail(QStringLiteral("unclosed ${"));
            m_at = m_text.size();
            return;
        }
        // The loop leaves i one past the closing brace: for ${ab} at 0 it is 5, so two characters
        // are taken from index 2.
        const QString inner = m_text.mid(m_at + 2, i - m_at - 3);
        // Only a plain read of a name: defaults, assignments (${x:=y}), prompts (${x@P}), indirection
        // (${!x}) and patterns may assign, evaluate or run what a variable holds.
        if (inner.isEmpty() || !std::all_of(inner.cbegin(), inner.cend(), isNameCharacter))
            fail(QStringLiteral("parameter expansion other than a plain read"));
        else
            noteParameter(inner, QStringLiteral("${") + inner + QLatin1Char('}'));
        m_at = i;
    }

    // Counts both opening parentheses, so depth returns to 0 at the second closing one. For
    // $((1+2)) at 0 the loop stops at 7, and three characters from index 3 give 1+2.
    void readArithmetic()
    {
        int depth = 0;
        qsizetype i = m_at + 1;
        for (; i < m_text.size(); ++i) {
            if (m_text.at(i) == QLatin1Char('('))
                ++depth;
            else if (m_text.at(i) == QLatin1Char(')') && --depth == 0)
                break;
        }
        const QString inner = m_text.mid(m_at + 3, i - m_at - 4);
        // Arithmetic evaluates what a variable holds as an expression, subscripts and substitutions
        // included: only numbers and operators are followed.
        static const QRegularExpression numbers(QStringLiteral("^[0-9\\s+*/%()<>=!&|^~-]*$"));
        if (i >= m_text.size() || !numbers.match(inner).hasMatch())
            fail(QStringLiteral("arithmetic expansion on something other than numbers"));
        // The result is not worked out, so the word counts as one whose value is unknown.
        m_word.variable = true;
        m_at = i + 1;
    }

    // Takes the position just after the opening parenthesis. The inner reader walks the same text,
    // so its end() is valid here and points at the closing one, hence the + 1.
    void readSubstitution(qsizetype from)
    {
        ShellReader inner(m_text, from, m_depth + 1, true);
        addSubstitution(inner.read());
        m_word.substituted = true;
        m_inWord = true;
        m_at = inner.end() + 1;
    }

    void readBackquoted()
    {
        QString inner;
        qsizetype i = m_at + 1;
        for (; i < m_text.size() && m_text.at(i) != QLatin1Char('`'); ++i) {
            // One level of escaping comes off before the inner text is read, so an escaped
            // backquote opens a nested substitution in the inner reader.
            if (m_text.at(i) == QLatin1Char('\\') && QStringView(u"`\\$").contains(at(i + 1)))
                ++i;
            inner += m_text.at(i);
        }
        if (i >= m_text.size()) {
            fail(QStringLiteral("unmatched backquote"));
            m_at = m_text.size();
            return;
        }
        // This reader has a copy with indexes of its own, so the outer position is taken from i
        // and not from end().
        ShellReader reader(inner, 0, m_depth + 1, false);
        addSubstitution(reader.read());
        m_word.substituted = true;
        m_inWord = true;
        m_at = i + 1;
    }

    // One unreadable substitution makes the whole script around it unreadable, at every level up.
    void addSubstitution(ShellScript script)
    {
        if (!script.readable)
            fail(script.problem);
        m_command.substitutions.append(std::make_shared<ShellScript>(std::move(script)));
    }

    void readRedirection(int fd)
    {
        // Longer operators stand before their own beginnings: with "<" first, "<<-" would be read
        // as three pieces.
        static const QStringList operators
            = { "&>>", "&>", "<<<", "<<-", "<<", "<>", "<&", "<", ">>", ">|", ">&", ">" };
        for (const QString& op : operators) {
            if (QStringView(m_text).mid(m_at).startsWith(op)) {
                m_pending = ShellRedirection { fd, op, {} };
                m_at += op.size();
                // From here the next word to end becomes the target, whether or not blanks stand
                // before it.
                m_pendingRedirection = true;
                return;
            }
        }
    }

    void resetWord()
    {
        m_word = {};
        m_unquoted.clear();
        m_inWord = false;
        m_quotedPart = false;
        m_tildeStart = false;
    }

    void endWord()
    {
        // With no word begun nothing happens, so repeated blanks add no empty words and a waiting
        // redirection goes on waiting.
        if (!m_inWord && m_word.text.isEmpty())
            return;
        // The braces need a comma or two dots between them, so {} as find uses it is no expansion;
        // in the same way a lone [ without its ] is no glob.
        static const QRegularExpression braces(QStringLiteral("\\{[^{}\\s]*(,|\\.\\.)[^{}\\s]*\\}"));
        static const QRegularExpression bracket(QStringLiteral("\\[[^\\]\\s]+\\]"));
        if (braces.match(m_unquoted).hasMatch())
            m_word.braces = true;
        if (bracket.match(m_unquoted).hasMatch())
            m_word.glob = true;
        // ~user names another user's home: a value the reader does not know.
        if (m_tildeStart && m_word.text.size() > 1 && m_word.text.at(1) != QLatin1Char('/'))
            m_word.variable = true;
        if (m_pendingRedirection) {
            m_pendingRedirection = false;
            m_pending.target = m_word;
            m_command.redirections.append(m_pending);
            // The command being built is not in the list yet. Its index will be the current size,
            // because having a redirection is enough for endCommand() to store it.
            if (m_pending.op == QLatin1String("<<") || m_pending.op == QLatin1String("<<-"))
                m_hereDocuments.append(
                    { m_word.text, m_quotedPart, m_pending.op == QLatin1String("<<-"), m_script.commands.size() });
            else if (m_pending.op == QLatin1String("<<<")) {
                m_command.input += m_word.text + QLatin1Char('\n');
                m_command.hasInput = true;
            }
        } else {
            m_command.words.append(m_word);
        }
        resetWord();
    }

    void endCommand()
    {
        endWord();
        // Still set after endWord() means that no word followed the operator.
        if (m_pendingRedirection) {
            fail(QStringLiteral("redirection without a target"));
            m_pendingRedirection = false;
        }
        // Empty commands, such as blank lines, are dropped. m_piped is cleared only when a command
        // is stored, so a pipe at the end of a line still marks the command on the next one.
        if (!m_command.words.isEmpty() || !m_command.redirections.isEmpty() || !m_command.substitutions.isEmpty()) {
            m_command.piped = m_piped;
            m_command.subshell = m_subshell;
            m_script.commands.append(std::move(m_command));
            m_piped = false;
        }
        m_command = {};
    }

    // The bodies of the here-documents opened on the line that just ended.
    void readHereDocuments()
    {
        // Bodies follow one another in the order their operators stood, each starting where the
        // one before it stopped.
        for (const PendingHereDocument& document : std::as_const(m_hereDocuments)) {
            QString body;
            bool ended = false;
            while (m_at < m_text.size()) {
                qsizetype lineEnd = m_text.indexOf(QLatin1Char('\n'), m_at);
                if (lineEnd < 0)
                    lineEnd = m_text.size();
                QString line = m_text.mid(m_at, lineEnd - m_at);
                m_at = lineEnd + 1;
                // Tabs go before the comparison, so an indented delimiter ends a <<- document too.
                if (document.stripTabs)
                    while (line.startsWith(QLatin1Char('\t')))
                        line.remove(0, 1);
                if (line == document.delimiter) {
                    ended = true;
                    break;
                }
                body += line + QLatin1Char('\n');
            }
            (void)ended; // a shell runs a document that the text ends, as this reader does
            if (m_script.commands.isEmpty())
                break;
            ShellCommand& command = m_script.commands[std::min(document.command, m_script.commands.size() - 1)];
            command.input += body;
            command.hasInput = true;
            if (!document.quoted)
                readBodySubstitutions(body, command);
        }
        m_hereDocuments.clear();
    }

    // Follows only openings that can hold something to run or refuse; a plain $name in the body is
    // passed over.
    void readBodySubstitutions(const QString& body, ShellCommand& command)
    {
        for (qsizetype i = 0; i < body.size(); ++i) {
            const QChar c = body.at(i);
            if (c == QLatin1Char('\\')) {
                ++i;
            } else if ((c == QLatin1Char('$') && i + 1 < body.size() && QStringView(u"({[").contains(body.at(i + 1)))
                || c == QLatin1Char('`')) {
                // The body expands as a double-quoted word does: substitutions, arithmetic and
                // ${…} are read with the same rules.
                ShellReader part(body, i, m_depth, false);
                if (c == QLatin1Char('`'))
                    part.readBackquoted();
                else
                    part.readDollar(true);
                if (!part.m_script.readable)
                    fail(part.m_script.problem);
                // The part's word is thrown away; what counts is the scripts it gathered, which go
                // to the command that receives the body.
                command.substitutions.append(part.m_command.substitutions);
                // The loop's ++i then lands on the first character after the construct.
                i = part.m_at - 1;
            }
        }
    }

    const QString& m_text;
    qsizetype m_at;
    int m_depth;
    bool m_closes;
    int m_subshell = 0;
    bool m_piped = false;
    ShellWord m_word;
    QString m_unquoted; // the word's unquoted characters, quoted ones as blanks
    bool m_inWord = false;
    // Some of the word was quoted: its digits are then no descriptor, and as a delimiter it makes
    // the body literal.
    bool m_quotedPart = false;
    bool m_tildeStart = false;
    bool m_pendingRedirection = false;
    ShellRedirection m_pending;
    QList<PendingHereDocument> m_hereDocuments;
    ShellCommand m_command;
    ShellScript m_script;
};
} // namespace

// Also true for 2>&1, whose operator is ">&"; duplicates() tells such a copy from a write to a
// file.
bool ShellRedirection::writes() const
{
    return op.startsWith(QLatin1Char('>')) || op.startsWith(QLatin1Char('&')) || op == QLatin1String("<>");
}

bool ShellRedirection::duplicates() const
{
    if (op != QLatin1String(">&") && op != QLatin1String("<&"))
        return false;
    // After ">&", 2 or - concerns a descriptor, while a name such as out.txt is a file and gives
    // false.
    const QString& t = target.text;
    return t == QLatin1String("-")
        || (!t.isEmpty() && target.isFixed() && std::all_of(t.cbegin(), t.cend(), [](QChar c) { return c.isDigit(); }));
}

// The flags are lost here, so a caller that needs to know whether a word is fixed has to look at
// words itself.
QStringList ShellCommand::texts() const
{
    QStringList out;
    for (const ShellWord& word : words)
        out.append(word.text);
    return out;
}

ShellScript ShellScript::read(const QString& text)
{
    // Depth 0 and no closing parenthesis to wait for: a stray one at this level is a failure.
    return ShellReader(text, 0, 0, false).read();
}
