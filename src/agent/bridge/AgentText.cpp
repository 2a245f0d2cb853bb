/*
 * Cuts agent text and tool input down to short strings for display, and escapes text as a JSON
 * literal. Two kinds of white space matter throughout: blanks, which are trimmed within a line,
 * and newline characters, which split a text into pieces. The digest and the summary share the
 * same path: split, trim, measure by grapheme, then cut with room kept for an ellipsis. The detail
 * text is compared with a digest made beforehand, so the digest has to be computed first.
 */
#include "agent/bridge/AgentText.h"

#include "agent/bridge/Graphemes.h"

#include <QJsonObject>

#include <algorithm>

namespace AgentText {

bool isBlank(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

namespace {
bool isNewline(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}
} // namespace

QString trimBlanks(const QString& text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

QString trimAllWhitespace(const QString& text)
{
    qsizetype begin = 0, end = text.size();
    auto white = [](QChar c) { return c.isSpace() || isNewline(c); };
    while (begin < end && white(text.at(begin)))
        ++begin;
    while (end > begin && white(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

QStringList splitNewlines(const QString& text)
{
    QStringList pieces;
    qsizetype start = 0;
    // The loop runs one step past the end so that the last piece is closed without a newline after
    // it. In "a\r\nb" the piece between CR and LF is empty and fails the i > start test, leaving
    // "a" and "b".
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || isNewline(text.at(i))) {
            if (i > start)
                pieces.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    return pieces;
}

QString jsonStringLiteral(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\t':
            out += QLatin1String("\\t");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        case u'"':
            out += QLatin1String("\\\"");
            break;
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

QString digestLine(const std::optional<QString>& text, int maximum)
{
    if (!text)
        return {};
    QStringList kept;
    for (const QString& piece : splitNewlines(*text)) {
        const QString trimmed = trimBlanks(piece);
        if (!trimmed.isEmpty())
            kept.append(trimmed);
    }
    QString line = kept.isEmpty() ? QString() : kept.first();
    // Takes off leading markup marks one at a time, with the blanks after each: "## - Done" goes
    // through "# - Done" and "- Done" to "Done". A line of nothing but marks ends up empty.
    while (!line.isEmpty()
        && (line.front() == QLatin1Char('#') || line.front() == QLatin1Char('>') || line.front() == QLatin1Char('*')
            || line.front() == QLatin1Char('-')))
        line = trimBlanks(line.mid(1));
    if (Graphemes::longerThan(line, maximum))
        return trimBlanks(Graphemes::leftOf(line, std::max(0, maximum - 1))) + QStringLiteral("\u2026");
    // The line itself fits, but further non-blank lines were dropped, which the ellipsis shows.
    if (kept.size() >= 2)
        return line + QStringLiteral("\u2026");
    return line;
}

QString summarizeToolInput(const QString& fallback, const JSONValue& input, int maximum)
{
    static const QStringList keys
        = { "command", "file_path", "path", "url", "pattern", "prompt", "description", "query" };
    std::optional<QString> text = input.firstString(keys);
    if (!text && input.isObject()) {
        // Without a known key, the member whose name sorts first is taken, so the choice is the
        // same for equal inputs. If that gives no string, the fallback is used.
        QStringList names = input.raw().toObject().keys();
        if (!names.isEmpty()) {
            std::sort(names.begin(), names.end());
            text = input.member(names.first())->stringValue();
        }
    }
    QString chosen = text ? *text : fallback;
    // Only a prefix can show: a few code units per character cover any text the card can hold, and
    // the rest of a long input is never walked.
    const qsizetype prefix = qsizetype(std::max(0, maximum)) * 8 + 8;
    // Remembered because the shortened text may fit within maximum once joined and would then look
    // complete. With maximum 80 the prefix is 648 code units.
    const bool cut = chosen.size() > prefix;
    if (cut)
        chosen.truncate(prefix);
    const QString joined = trimBlanks(splitNewlines(chosen).join(QLatin1Char(' ')));
    if (Graphemes::longerThan(joined, maximum))
        return Graphemes::leftOf(joined, std::max(0, maximum - 1)) + QStringLiteral("\u2026");
    return cut ? joined + QStringLiteral("\u2026") : joined;
}

std::optional<QString> detailText(const std::optional<QString>& text, const QString& digest)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = trimAllWhitespace(*text);
    // Only an exact match counts as a repeat: a digest that lost text or markup differs, so the
    // full text is returned.
    if (trimmed.isEmpty() || trimmed == digest)
        return std::nullopt;
    return trimmed;
}
} // namespace AgentText
