/*
 * Turns an agent's free text into one short line for the notch card. Text is stripped of markdown,
 * its dots and blanks are evened out, and it is split into sentences; whole sentences are then
 * packed up to a length limit and closed with a final mark. Only when the first sentence alone is
 * too long is it cut, at a clause or a blank. Lengths are counted in graphemes, not in QChars. If
 * nothing usable is left, a summary falls back to a fixed phrase in Italian or English, while a
 * digest stays empty.
 */
#include "agent/bridge/LocalAgentSummaries.h"

#include "agent/bridge/AgentMessageShaping.h"
#include "agent/bridge/AgentText.h"
#include "agent/bridge/Graphemes.h"

#include <QRegularExpression>

using namespace AgentMessageShaping;

QString agentSummaryKindRawValue(AgentSummaryKind kind)
{
    switch (kind) {
    case AgentSummaryKind::done:
        return QStringLiteral("done");
    case AgentSummaryKind::question:
        return QStringLiteral("question");
    case AgentSummaryKind::permission:
        return QStringLiteral("permission");
    }
    // Reached only by a value outside the enum, since the switch covers its three kinds.
    return {};
}

std::optional<AgentSummaryKind> agentSummaryKindFromRawValue(const QString& raw)
{
    // Searching through agentSummaryKindRawValue keeps both directions in step. The match is
    // case-sensitive, and a new kind must be added to this list to be found.
    for (AgentSummaryKind kind : { AgentSummaryKind::done, AgentSummaryKind::question, AgentSummaryKind::permission })
        if (agentSummaryKindRawValue(kind) == raw)
            return kind;
    return std::nullopt;
}

namespace LocalAgentSummaries {
namespace {
// Marks taken off a shortened sentence before its full stop is added, so that it does not end in
// ",." or the like.
const QString clauseTrim = QStringLiteral(",;:-\u2013\u2014(");

bool isSentenceMark(const QString& c)
{
    return c == QLatin1String(".") || c == QLatin1String("!") || c == QLatin1String("?");
}

bool isWhite(const QString& c)
{
    // Judges a grapheme by its first code unit, so a line break stored as "\r\n" still counts as
    // white.
    return !c.isEmpty() && (c.at(0).isSpace() || c.at(0) == QChar(0x85));
}

bool isItalian(const std::optional<QString>& lang)
{
    // The UI language steps in only when lang is absent; an empty lang counts as English. "IT" and
    // "it-CH" both match.
    return lang.value_or(currentUILanguage()).toLower().startsWith(QLatin1String("it"));
}

QString fixedText(AgentSummaryKind kind, bool italian)
{
    switch (kind) {
    case AgentSummaryKind::done:
        return italian ? QStringLiteral("Ha finito il suo lavoro.") : QStringLiteral("Finished its work.");
    case AgentSummaryKind::question:
        return italian ? QStringLiteral("Ha una domanda per te.") : QStringLiteral("Has a question for you.");
    case AgentSummaryKind::permission:
        return italian ? QStringLiteral("Chiede il tuo permesso.") : QStringLiteral("Needs your permission.");
    }
    return {};
}
} // namespace

// Scans with two positions: s is where the current sentence starts, j is the mark being looked at.
// "Use v1.2 now. Done!" gives "Use v1.2 now." and "Done!".
QStringList splitSentences(const QString& text)
{
    // Entries are lower case and lack their last dot because the word is lowered and trimmed of
    // marks before the lookup.
    static const QStringList abbreviations = { "e.g", "i.e", "vs", "es", "mr", "dr", "etc", "ecc" };
    const Graphemes characters(text);
    const qsizetype n = characters.size();
    QStringList sentences;
    qsizetype s = 0;
    qsizetype j = 0;
    while (j < n) {
        if (!isSentenceMark(characters.at(j))) {
            ++j;
            continue;
        }
        qsizetype i = j + 1;
        // A run of marks such as "?!" closes one sentence, not several.
        while (i < n && isSentenceMark(characters.at(i)))
            ++i;
        // A mark with more text right behind it, as in "1.2" or "main.cpp", does not end a
        // sentence.
        if (i < n && !isWhite(characters.at(i))) {
            j = i;
            continue;
        }
        // Only a dot with text after it can belong to an abbreviation; at the very end "etc."
        // closes the sentence like any other word.
        if (characters.at(j) == QLatin1String(".") && i < n) {
            const QStringList pieces = characters.mid(s, j - s + 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const QString last
                = pieces.isEmpty() ? QString() : trimCharacters(pieces.last().toLower(), QStringLiteral(".!?("), false);
            if (abbreviations.contains(last)) {
                // s stays where it is, so the sentence runs on past the abbreviation.
                j = i;
                continue;
            }
        }
        const QString sentence = AgentText::trimBlanks(characters.mid(s, i - s));
        if (!sentence.isEmpty())
            sentences.append(sentence);
        s = i;
        j = i;
    }
    // Text after the last mark is kept as a sentence without one; finishSentence adds the full
    // stop later.
    const QString rest = AgentText::trimBlanks(characters.mid(s));
    if (!rest.isEmpty())
        sentences.append(rest);
    return sentences;
}

// Cuts at a clause mark if one stands far enough in, otherwise at a blank. The text comes back
// whole when there is nowhere to cut, so the result can be longer than limit.
QString shortenSentence(const QString& text, int limit)
{
    const Graphemes characters(text);
    const qsizetype n = characters.size();
    if (limit >= n)
        return text;
    const qsizetype i = std::min<qsizetype>(n - 1, limit);
    // The least a clause cut must leave, so that an early comma does not reduce the sentence to a
    // word or two: 12 for a limit of 40, 44 for 220.
    const qsizetype floor = limit < 60 ? 12 : limit / 5;
    std::optional<qsizetype> cut;
    for (qsizetype j = i - 1; j >= floor && j >= 0; --j) {
        const QString& c = characters.at(j);
        // The blank after the mark is required so that "1,000" or "12:30" is not cut in half.
        if ((c == QLatin1String(",") || c == QLatin1String(";") || c == QLatin1String(":")) && j + 1 < n
            && isWhite(characters.at(j + 1))) {
            cut = j;
            break;
        }
    }
    if (!cut) {
        // Starts at i, one past the limit, because a blank there leaves exactly limit graphemes
        // before it.
        for (qsizetype j = i; j >= 1; --j)
            if (isWhite(characters.at(j))) {
                cut = j;
                break;
            }
    }
    if (!cut)
        return text;
    const QString head = trimCharacters(characters.left(*cut), clauseTrim, true);
    return head.isEmpty() ? text : head + QLatin1Char('.');
}

QString finishSentence(const QString& text)
{
    const QString out
        = trimCharacters(trimTrailingEllipsis(collapseWhitespace(text)), QStringLiteral(",;:-\u2013\u2014 "), false);
    // Empty stays empty rather than becoming a lone full stop; callers test for this to choose
    // their fallback.
    if (out.isEmpty())
        return {};
    const QString last = out.right(1);
    return isSentenceMark(last) ? out : out + QLatin1Char('.');
}

// Takes sentences in order and stops at the first that does not fit, so nothing is skipped in
// between. With limit 220 and lengths 100, 100 and 50, the totals with blanks are 100, 201 and
// 252, so two are kept.
QString joinSentences(const QStringList& sentences, int limit)
{
    QString text;
    for (const QString& sentence : sentences) {
        const QString candidate = text.isEmpty() ? sentence : text + QLatin1Char(' ') + sentence;
        if (Graphemes::count(candidate) > limit)
            break;
        text = candidate;
    }
    if (text.isEmpty() && !sentences.isEmpty())
        text = shortenSentence(sentences.first(), limit);
    return finishSentence(text);
}

std::optional<QString> shortToolLabel(const std::optional<QString>& tool)
{
    if (!tool)
        return std::nullopt;
    static const QRegularExpression marks(QStringLiteral("[`#]"));
    QString label = *tool;
    label.replace(marks, QString());
    label = collapseWhitespace(label);
    // Trimmed after the cut because the fortieth grapheme may be a blank.
    if (Graphemes::longerThan(label, 40))
        label = AgentText::trimBlanks(Graphemes::leftOf(label, 40));
    if (label.isEmpty())
        return std::nullopt;
    return label;
}

QString prepareForSentences(const QString& text)
{
    static const QRegularExpression dots(
        QStringLiteral("\\.{2,}(?=\\s|$)"), QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression spacedDots(
        QStringLiteral("\\.(\\s*\\.)+(?=\\s|$)"), QRegularExpression::UseUnicodePropertiesOption);
    QString out = text;
    // The blank added after the dot lets splitSentences see an end in "wait…ok". The two patterns
    // then merge runs this may leave, such as "end.. " or ". . ". Their lookahead spares dots with
    // text behind them, as in "../src".
    out.replace(QStringLiteral("\u2026"), QStringLiteral(". "));
    out.replace(dots, QStringLiteral("."));
    out.replace(spacedDots, QStringLiteral("."));
    return collapseWhitespace(out);
}

QString localAgentSummary(
    AgentSummaryKind kind, const QString& text, const std::optional<QString>& tool, const std::optional<QString>& lang)
{
    const bool italian = isItalian(lang);
    if (kind != AgentSummaryKind::permission) {
        const QStringList sentences = splitSentences(prepareForSentences(stripMarkdownForNotch(text, false)));
        if (sentences.isEmpty())
            return fixedText(kind, italian);
        if (kind == AgentSummaryKind::question) {
            for (qsizetype k = sentences.size() - 1; k >= 0; --k) {
                if (!sentences.at(k).endsWith(QLatin1Char('?')))
                    continue;
                QString asked = sentences.at(k);
                if (Graphemes::count(asked) > 220)
                    asked = shortenSentence(asked, 220);
                asked = finishSentence(asked);
                if (!asked.isEmpty())
                    return asked;
                // Earlier questions are not tried; the joined sentences below serve instead.
                break;
            }
        }
        const QString joined = joinSentences(sentences, 220);
        return joined.isEmpty() ? fixedText(kind, italian) : joined;
    }
    const auto label = shortToolLabel(tool);
    const QString prefix = italian ? QStringLiteral("Vuole usare ") + label.value_or(QStringLiteral("uno strumento"))
                                   : QStringLiteral("Wants to use ") + label.value_or(QStringLiteral("a tool"));
    const QStringList sentences = splitSentences(prepareForSentences(stripMarkdownForNotch(text, true)));
    if (!sentences.isEmpty()) {
        // The prefix and the two characters of ": " come out of the 220. "Wants to use Bash" has
        // 17 graphemes, which leaves 201 for the text.
        const int limit = std::max<int>(220 - static_cast<int>(Graphemes::count(prefix)) - 2, 40);
        const QString joined = joinSentences(sentences, limit);
        return joined.isEmpty() ? prefix + QLatin1Char('.') : prefix + QStringLiteral(": ") + joined;
    }
    // Without any text the tool's name alone makes the sentence; without a name either, the fixed
    // phrase does.
    return label ? prefix + QLatin1Char('.') : fixedText(kind, italian);
}

QString notchDigest(const QString& text)
{
    const QString r = finishSentence(prepareForSentences(stripMarkdownForNotch(text, true)));
    if (r.isEmpty())
        return {};
    // A text that fits is returned whole, without being split into sentences.
    if (Graphemes::count(r) <= 240)
        return r;
    return joinSentences(splitSentences(prepareForSentences(r)), 240);
}
} // namespace LocalAgentSummaries
