/*
 * Turns Markdown into one run of plain sentences and cuts long texts in the middle.
 * stripMarkdownForNotch goes line by line, gathers lines into blocks and hands each block to
 * cleanInlineBlock, which drops inline markup and closes the block with punctuation, so the joined
 * blocks read as sentences. The smaller helpers deal with emphasis, whitespace and trailing dots.
 * clipMiddle stands apart and counts in whole user-perceived characters.
 */
#include "agent/bridge/AgentMessageShaping.h"

#include "agent/bridge/AgentText.h"
#include "agent/bridge/Graphemes.h"
#include "core/L10nState.h"
#include "core/Localization.h"

#include <QRegularExpression>
#include <QStringList>

namespace AgentMessageShaping {
namespace {
// With this option \s, \w and \d follow Unicode properties instead of ASCII alone, so accented
// letters count as word characters in the lookarounds below.
QRegularExpression icu(const QString& pattern)
{
    return QRegularExpression(pattern, QRegularExpression::UseUnicodePropertiesOption);
}

// Judges a whole user-perceived character by its first code unit; the empty check comes first
// because at(0) needs one to exist.
bool isWhite(const QString& character)
{
    return !character.isEmpty() && (character.at(0).isSpace() || character.at(0) == QChar(0x85));
}
} // namespace

QString currentUILanguage()
{
    return L10nState::shared().lang();
}

QString trimCharacters(const QString& text, const QString& characters, bool andBlanks)
{
    qsizetype begin = 0, end = text.size();
    auto drop = [&](QChar c) { return characters.contains(c) || (andBlanks && AgentText::isBlank(c)); };
    while (begin < end && drop(text.at(begin)))
        ++begin;
    while (end > begin && drop(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

QString collapseWhitespace(const QString& text)
{
    static const QRegularExpression white = icu(QStringLiteral("\\s+"));
    QString out = text;
    out.replace(white, QStringLiteral(" "));
    return AgentText::trimAllWhitespace(out);
}

QString trimTrailingEllipsis(const QString& text)
{
    // Needs an ellipsis character or at least two dots, so a single final period survives: "Wait.
    // . ." gives "Wait", while "Done." stays.
    static const QRegularExpression trailing = icu(QStringLiteral("(\\s*(\u2026|\\.\\s?\\.(\\s?\\.)*))+\\s*$"));
    QString out = text;
    out.replace(trailing, QString());
    return AgentText::trimAllWhitespace(out);
}

// The lookarounds require a marker to hug its text and not to touch a word, path or file
// extension, so "2 * 3 * 4", "a*b*c" and "__init__.py" pass through unchanged.
QString stripInlineEmphasis(const QString& text)
{
    static const QList<QRegularExpression> markers = [] {
        QList<QRegularExpression> list;
        for (const char* marker : { "\\*\\*", "__", "~~" }) {
            const QString m = QString::fromLatin1(marker);
            list.append(icu(QStringLiteral("(?<![\\w/.*~])") + m + QStringLiteral("(?=\\S)(.+?)(?<=\\S)") + m
                + QStringLiteral("(?![\\w/*~]|\\.\\w)")));
        }
        return list;
    }();
    static const QRegularExpression single
        = icu(QStringLiteral("(?<![\\w/.*~])\\*(?=[^\\s*])([^*\\n]+?)(?<=[^\\s*])\\*(?![\\w/*~]|\\.\\w)"));
    QString out = text;
    // Doubled markers go first: "***a***" becomes "*a*" here and "a" in the single-star step,
    // which cannot match a star that touches another one.
    for (const QRegularExpression& marker : markers)
        out.replace(marker, QStringLiteral("\\1"));
    out.replace(single, QStringLiteral("\\1"));
    return out;
}

QString cleanInlineBlock(const QString& text)
{
    static const QRegularExpression image = icu(QStringLiteral("!\\[[^\\]]*\\]\\([^)]*\\)"));
    static const QRegularExpression link = icu(QStringLiteral("\\[([^\\]]+)\\]\\([^)]*\\)"));
    static const QRegularExpression backticks = icu(QStringLiteral("`+"));
    static const QRegularExpression cell = icu(QStringLiteral("\\s*\\|\\s*"));
    static const QRegularExpression heading = icu(QStringLiteral("^#+\\s*"));
    QString out = text;
    // Images go before links, because the link pattern also matches inside an image and would
    // leave "!alt" behind.
    out.replace(image, QString());
    out.replace(link, QStringLiteral("\\1"));
    out = stripInlineEmphasis(out);
    out.replace(backticks, QString());
    out.replace(cell, QStringLiteral(" "));
    out.replace(heading, QString());
    out = trimTrailingEllipsis(collapseWhitespace(out));
    out = trimCharacters(out, QStringLiteral(",;-\u2013\u2014 "), false);
    // A block holding just an image is empty by now; returning nothing lets the caller skip it
    // instead of printing a lone period.
    if (out.isEmpty())
        return {};
    const QChar last = out.back();
    if (last == QLatin1Char('.') || last == QLatin1Char('!') || last == QLatin1Char('?') || last == QLatin1Char(':'))
        return out;
    // Gives joined blocks their sentence break: "Loading..." lost its dots above and leaves as
    // "Loading.".
    return out + QLatin1Char('.');
}

QString stripMarkdownForNotch(const QString& text, bool keepCode)
{
    static const QRegularExpression rule = icu(QStringLiteral("^([-*_]\\s*){3,}$"));
    static const QRegularExpression separator = icu(QStringLiteral("^\\|?[\\s:|-]+\\|?$"));
    static const QRegularExpression heading = icu(QStringLiteral("^#{1,6}\\s+(.*)$"));
    static const QRegularExpression closingHashes = icu(QStringLiteral("\\s#+$"));
    static const QRegularExpression listItem = icu(QStringLiteral("^(?:[-*+\u2022]|\\d{1,3}[.)])\\s+(.*)$"));
    static const QRegularExpression quote = icu(QStringLiteral("^>+\\s?"));

    QString normalised = text;
    // Pairs must go first: replacing lone \r characters before them would make two line breaks of
    // each \r\n, and the empty line between would split paragraphs.
    normalised.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList blocks, headings, paragraph;
    bool inCode = false;
    auto flush = [&] {
        if (!paragraph.isEmpty()) {
            blocks.append(paragraph.join(QLatin1Char(' ')));
            paragraph.clear();
        }
    };
    for (const QString& raw : normalised.split(QLatin1Char('\n'))) {
        QString line = AgentText::trimBlanks(raw);
        if (line.startsWith(QLatin1String("```")) || line.startsWith(QLatin1String("~~~"))) {
            flush();
            inCode = !inCode;
            continue;
        }
        // Empty code lines are skipped without a flush, so a kept code block stays one block up to
        // its closing fence.
        if (inCode) {
            if (keepCode && !line.isEmpty())
                paragraph.append(line);
            continue;
        }
        if (line.isEmpty()) {
            flush();
            continue;
        }
        // Tested before list items, since "* * *" would otherwise be taken as an item with the
        // text "* *".
        if (rule.match(line).hasMatch()) {
            flush();
            continue;
        }
        // Dropped without a flush, so a table's header and rows stay in one block: "| A | B |",
        // "|---|---|", "| 1 | 2 |" ends as "A B 1 2.".
        if (line.contains(QLatin1Char('-')) && line.contains(QLatin1Char('|')) && separator.match(line).hasMatch())
            continue;
        if (const auto match = heading.match(line); match.hasMatch()) {
            flush();
            QString title = AgentText::trimBlanks(match.captured(1));
            // "Title ##" loses its closing hashes; "C#" keeps its own because no blank precedes
            // it.
            title.replace(closingHashes, QString());
            if (!title.isEmpty())
                headings.append(title);
            continue;
        }
        if (const auto match = listItem.match(line); match.hasMatch()) {
            flush();
            blocks.append(AgentText::trimBlanks(match.captured(1)));
            continue;
        }
        if (line.startsWith(QLatin1Char('>')))
            line.replace(quote, QString());
        if (line.startsWith(QLatin1Char('|')) || line.endsWith(QLatin1Char('|')))
            line = trimCharacters(line, QStringLiteral("| "), false);
        paragraph.append(line);
    }
    flush();
    // Headings are used only when no other text was found, so a message made of titles alone still
    // yields something.
    if (blocks.isEmpty())
        blocks = headings;
    QStringList cleaned;
    for (const QString& block : blocks) {
        const QString clean = cleanInlineBlock(block);
        if (!clean.isEmpty())
            cleaned.append(clean);
    }
    return cleaned.join(QLatin1Char(' '));
}

QString clipMiddle(const QString& text, int limit, int head, int tail, const std::optional<QString>& lang)
{
    const Graphemes characters(text);
    const qsizetype length = characters.size();
    // Besides short texts, this returns those where head and tail would meet. Past this point head
    // < length - tail, which keeps b below c and the reported count positive.
    if (length <= limit || head <= 0 || tail <= 0 || head + tail >= length)
        return text;
    // Both cuts look up to 40 characters outwards from the middle for whitespace, to avoid
    // splitting a word; without any they stay put. With length 1000, head 200 and tail 100,
    // whitespace at 195 and 910 gives b = 195 and c = 911, reported as 716 characters.
    qsizetype b = head;
    for (qsizetype k = head - 1; k >= 0 && k >= head - 40; --k)
        if (isWhite(characters.at(k))) {
            b = k;
            break;
        }
    qsizetype c = length - tail;
    for (qsizetype k = c; k < length && k < (length - tail) + 40; ++k)
        if (isWhite(characters.at(k))) {
            c = k + 1;
            break;
        }
    const QString word = translate(QStringLiteral("caratteri"), QStringLiteral("characters"), lang);
    return AgentText::trimBlanks(characters.left(b)) + QStringLiteral(" [\u2026") + QString::number(c - b)
        + QLatin1Char(' ') + word + QStringLiteral("\u2026] ") + AgentText::trimBlanks(characters.mid(c));
}
} // namespace AgentMessageShaping
