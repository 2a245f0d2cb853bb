#include "agent/terminal/TerminalText.h"

#include <QStringList>

namespace {
bool isUnicodeWhitespace(char32_t c)
{
    return QChar::isSpace(c);
}

// The index of the last scalar of the escape sequence that begins with the ESC at start: a CSI
// (ESC [) runs to its final byte, an OSC or another string (ESC ] P _ ^ X) to BEL or ESC \, any
// other ESC takes one more printable character.
qsizetype endOfEscapeSequence(const QList<uint>& s, qsizetype start)
{
    const qsizetype n = s.size();
    qsizetype i = start + 1;
    if (i >= n)
        return start;
    const uint kind = s[i];
    if (kind == '[') {
        while (i + 1 < n && s[i + 1] >= 0x20 && s[i + 1] <= 0x3F)
            ++i;
        if (i + 1 < n && s[i + 1] >= 0x40 && s[i + 1] <= 0x7E)
            ++i;
        return i;
    }
    if (kind == ']' || kind == 'P' || kind == '_' || kind == '^' || kind == 'X') {
        // Unterminated, the string runs to the end of the text.
        while (i + 1 < n) {
            const uint c = s[++i];
            if (c == 0x07 || c == 0x9C)
                return i;
            if (c == 0x1B)
                return (i + 1 < n && s[i + 1] == '\\') ? i + 1 : i;
        }
        return i;
    }
    return (kind >= 0x20 && kind <= 0x7E) ? i : start;
}

// Trims Unicode whitespace and line breaks, by scalar.
QString trimUnicode(const QString& text)
{
    const auto scalars = text.toUcs4();
    qsizetype begin = 0;
    qsizetype end = scalars.size();
    while (begin < end && isUnicodeWhitespace(scalars[begin]))
        ++begin;
    while (end > begin && isUnicodeWhitespace(scalars[end - 1]))
        --end;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(scalars.constData()) + begin, end - begin);
}
} // namespace

QString sanitizeTerminalText(const QString& text, bool stripLeadingSymbols)
{
    QString cleaned;
    cleaned.reserve(text.size());
    const QList<uint> scalars = text.toUcs4();
    for (qsizetype i = 0; i < scalars.size(); ++i) {
        const char32_t c = scalars[i];
        if (c == 0x1B) {
            // A whole escape sequence goes, not only its ESC: its tail is no part of what was said.
            i = endOfEscapeSequence(scalars, i);
            continue;
        }
        if ((c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029)
            cleaned += u' ';
        else if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
            continue;
        else
            cleaned += QString::fromUcs4(&c, 1);
    }
    QString result = cleaned.split(u' ', Qt::SkipEmptyParts).join(u' ');
    if (stripLeadingSymbols) {
        static const QString symbols = QStringLiteral("/!?#&@$");
        while (!result.isEmpty()) {
            const char32_t first = result.at(0).isHighSurrogate() && result.size() > 1
                ? QChar::surrogateToUcs4(result.at(0), result.at(1))
                : char32_t(result.at(0).unicode());
            if ((first < 0x80 && symbols.contains(QChar(first))) || isUnicodeWhitespace(first))
                result.remove(0, QChar::requiresSurrogates(first) ? 2 : 1);
            else
                break;
        }
    }
    return trimUnicode(result);
}

QString flattenForTyping(const QString& text)
{
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList kept;
    for (const QString& piece : normalized.split(u'\n', Qt::SkipEmptyParts)) {
        // Blanks: the space separators and the tab.
        qsizetype begin = 0;
        qsizetype end = piece.size();
        auto blank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
        while (begin < end && blank(piece.at(begin)))
            ++begin;
        while (end > begin && blank(piece.at(end - 1)))
            --end;
        if (end > begin)
            kept << piece.mid(begin, end - begin);
    }
    QString joined = kept.join(u' ');
    joined.replace(QStringLiteral("  "), QStringLiteral(" "));
    return trimUnicode(joined);
}
