#include "agent/terminal/TerminalText.h"

#include <QStringList>

namespace {
bool isUnicodeWhitespace(char32_t c)
{
    return QChar::isSpace(c);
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
    for (const char32_t c : text.toUcs4()) {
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
