/*
 * Cuts a command text into simple commands and collects the texts of its substitutions, refusing
 * nothing: an unclosed quote or substitution simply runs to the end. Reader::read() hands each
 * character to the handler for the current quoting, the handlers fill m_word and m_raw side by
 * side, and endWord() and endCommand() pass them on to the result. Substitution texts are stored
 * uncut, so a nested one shows up only when its outer text is parsed in turn: "a $(b $(c))" gives
 * just "b $(c)".
 */
#include "agent/bridge/ShellWords.h"

namespace {
// Where the substitution opened just before `from` ends: the index of its closing parenthesis, or the
// text's end when it never closes (the shell would run what is there all the same).
qsizetype closingParenthesis(const QString& text, qsizetype from)
{
    // The opening parenthesis is already behind `from`, so counting starts at 1. Quoted
    // parentheses do not count: in "b ')' c) d" the end is the one after c.
    int depth = 1;
    QChar quote;
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else if (c == QLatin1Char('\\') && quote == QLatin1Char('"'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('\\'))
            ++i;
        else if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            quote = c;
        else if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')') && --depth == 0)
            return i;
    }
    return text.size();
}

qsizetype closingBacktick(const QString& text, qsizetype from)
{
    for (qsizetype i = from; i < text.size(); ++i) {
        // Skips the escaped character, so an escaped backtick of a nested substitution does not
        // end the outer one.
        if (text.at(i) == QLatin1Char('\\'))
            ++i;
        else if (text.at(i) == QLatin1Char('`'))
            return i;
    }
    return text.size();
}

bool isSeparator(QChar c)
{
    return c == QLatin1Char(';') || c == QLatin1Char('&') || c == QLatin1Char('|') || c == QLatin1Char('\n')
        || c == QLatin1Char('(') || c == QLatin1Char(')');
}

// The loop in read() advances m_at after each handler, so a handler that takes more than one
// character leaves m_at on the last one it used.
class Reader {
public:
    explicit Reader(const QString& text)
        : m_text(text)
    {
    }

    ShellWords read()
    {
        for (m_at = 0; m_at < m_text.size(); ++m_at) {
            const QChar c = m_text.at(m_at);
            if (m_quote == QLatin1Char('\''))
                readSingleQuoted(c);
            else if (m_quote == QLatin1Char('"'))
                readDoubleQuoted(c);
            else
                readPlain(c);
        }
        // Stores what is still open when the text ends, including a word whose quote never closed.
        endCommand();
        return std::move(m_result);
    }

private:
    void readSingleQuoted(QChar c)
    {
        if (c == QLatin1Char('\''))
            m_quote = QChar();
        else
            add(c);
    }

    void readDoubleQuoted(QChar c)
    {
        if (c == QLatin1Char('"')) {
            m_quote = QChar();
        } else if (c == QLatin1Char('\\') && m_at + 1 < m_text.size()
            && QStringView(u"\"\\$`\n").contains(m_text.at(m_at + 1))) {
            add(m_text.at(++m_at));
        } else if (!readSubstitution(c)) {
            add(c);
        }
    }

    void readPlain(QChar c)
    {
        if (c.isSpace() && c != QLatin1Char('\n')) {
            endWord();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            m_quote = c;
            // Makes '' and "" count as words although they add no character.
            m_inWord = true;
        } else if (c == QLatin1Char('\\')) {
            // A backslash before a line feed vanishes with it, and the word goes on across the two
            // lines.
            if (m_at + 1 < m_text.size() && m_text.at(m_at + 1) != QLatin1Char('\n'))
                add(m_text.at(m_at + 1));
            ++m_at;
        } else if (readSubstitution(c)) {
        } else if (c == QLatin1Char('|')) {
            const bool orElse = m_at + 1 < m_text.size() && m_text.at(m_at + 1) == QLatin1Char('|');
            if (orElse)
                ++m_at;
            // Must come before m_piped is set: endCommand() stores the flag with the command on
            // the left, and the new value belongs to the one on the right.
            endCommand();
            m_piped = !orElse;
        } else if (isSeparator(c)) {
            endCommand();
        } else {
            add(c);
        }
    }

    // $(…), <(…), >(…) and `…`: their text is kept as a command of its own; the word keeps it too.
    bool readSubstitution(QChar c)
    {
        const bool opens = m_at + 1 < m_text.size() && m_text.at(m_at + 1) == QLatin1Char('(');
        qsizetype end = -1;
        qsizetype begin = 0;
        // $( and the backtick work inside double quotes too, <( and >( only outside quotes.
        // Single-quoted text does not get here.
        if (opens
            && (c == QLatin1Char('$')
                || (m_quote.isNull() && (c == QLatin1Char('<') || c == QLatin1Char('>'))))) {
            begin = m_at + 2;
            end = closingParenthesis(m_text, begin);
        } else if (c == QLatin1Char('`')) {
            begin = m_at + 1;
            end = closingBacktick(m_text, begin);
        } else {
            return false;
        }
        const QString inner = m_text.mid(begin, end - begin);
        m_result.substitutions.append(inner);
        m_commandSubstitutions.append(inner);
        // Only the raw word gets this mark, the same for all the forms; m_word gets nothing
        // because the output is unknown.
        m_raw += QStringLiteral("$(\u2026)");
        m_at = end;
        return true;
    }

    void add(QChar c)
    {
        m_word += c;
        m_raw += c;
    }

    void endWord()
    {
        // The two lists can differ in length: $(x) f gives the words [f] but two raw words, so an
        // index into one does not fit the other. In quotes the substitution does leave an empty
        // word.
        if (m_inWord || !m_word.isEmpty())
            m_command.append(m_word);
        if (m_inWord || !m_raw.isEmpty())
            m_rawCommand.append(m_raw);
        m_word.clear();
        m_raw.clear();
        m_inWord = false;
    }

    void endCommand()
    {
        endWord();
        // "a |& b" ends an empty command at "&": b still reads a's output.
        if (!m_command.isEmpty() || !m_commandSubstitutions.isEmpty()) {
            m_result.commands.append({ m_command, m_commandSubstitutions, m_rawCommand, m_piped });
            m_piped = false;
        }
        m_command.clear();
        m_rawCommand.clear();
        m_commandSubstitutions.clear();
    }

    const QString& m_text;
    qsizetype m_at = 0;
    QChar m_quote;
    QString m_word;
    QString m_raw;
    bool m_inWord = false;
    bool m_piped = false;
    QStringList m_command;
    QStringList m_rawCommand;
    QStringList m_commandSubstitutions;
    ShellWords m_result;
};
} // namespace

ShellWords ShellWords::parse(const QString& text)
{
    return Reader(text).read();
}
