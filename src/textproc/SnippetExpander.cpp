#include "textproc/SnippetExpander.h"

#include "core/SnippetsFile.h"
#include "platform/Text.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QStringList>
#include <QTimeZone>

#include <algorithm>
#include <map>

namespace {

bool isSnippetPunctuation(char32_t c)
{
    static const std::u32string set = U".,;:!?\u2026\"'\u00AB\u00BB\u201C\u201D\u2018\u2019\u2014\u2013-()";
    return set.find(c) != std::u32string::npos;
}

QString fillDate(const QString& expansion, const QDateTime& now)
{
    static const QString placeholder = QStringLiteral("{{data}}");
    if (!expansion.contains(placeholder))
        return expansion;
    const QString date
        = QLocale(QLocale::Italian, QLocale::Italy).toString(now.toLocalTime(), QStringLiteral("dd/MM/yyyy"));
    return QString(expansion).replace(placeholder, date);
}

// A trigger can only match where its first word stands, compared case-folded as the case-insensitive pattern
// does; most triggers of a long list are not in a given dictation, and this spares compiling their patterns.
bool mayContain(const QString& foldedText, const QString& normalizedTrigger)
{
    return foldedText.contains(normalizedTrigger.section(QLatin1Char(' '), 0, 0).toCaseFolded());
}

// The text the patterns search: composed (a decomposed "café" is one word ending in a letter, not "cafe" and
// a mark), and with each lone surrogate replaced by U+FFFD, as the matcher refuses invalid UTF-16 whole.
QString matchableText(const QString& text)
{
    QString clean = text;
    for (qsizetype i = 0; i < clean.size(); ++i) {
        const QChar c = clean.at(i);
        if (c.isHighSurrogate() && i + 1 < clean.size() && clean.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            clean[i] = QChar::ReplacementCharacter;
    }
    return Text::nfc(clean);
}

} // namespace

SnippetExpander::Snippets SnippetExpander::parse(const QString& fileText)
{
    return parseSnippetsText(fileText);
}

QString SnippetExpander::normalize(const QString& text)
{
    return Text::nfc(Text::splitOnWhitespace(Text::toLower(text)).join(QLatin1Char(' ')));
}

QString SnippetExpander::normalizeWhole(const QString& text)
{
    return normalize(Text::trimmed(Text::trimWhitespace(text), isSnippetPunctuation));
}

std::vector<SnippetExpander::Entry> SnippetExpander::entries(const Snippets& snippets)
{
    struct Prepared {
        Entry entry;
        qsizetype words;
        qsizetype length;
        QString composed;
        QString rawKey;
    };
    std::vector<Prepared> prepared;
    for (auto it = snippets.begin(); it != snippets.end(); ++it) {
        const QString trigger = normalize(it.key());
        if (trigger.isEmpty())
            continue;
        prepared.push_back({ { trigger, it.value() }, trigger.count(QLatin1Char(' ')) + 1, Text::graphemeCount(trigger),
            Text::nfc(trigger), it.key() });
    }
    // Equal triggers (keys that differ only in case or spacing) are ordered by their key as written, so the
    // same file always expands the same way.
    std::stable_sort(prepared.begin(), prepared.end(), [](const Prepared& a, const Prepared& b) {
        if (a.words != b.words)
            return a.words > b.words;
        if (a.length != b.length)
            return a.length > b.length;
        if (a.composed != b.composed)
            return a.composed.toUcs4() < b.composed.toUcs4();
        return a.rawKey.toUcs4() < b.rawKey.toUcs4();
    });
    std::vector<Entry> out;
    out.reserve(prepared.size());
    for (auto& p : prepared)
        out.push_back(std::move(p.entry));
    return out;
}

std::optional<QRegularExpression> SnippetExpander::pattern(const QString& normalizedTrigger)
{
    const QStringList words = normalizedTrigger.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return std::nullopt;
    QStringList escaped;
    for (const QString& w : words)
        escaped.append(QRegularExpression::escape(w));
    // A combining mark belongs to the word it follows: "cafe" never matches the front of "cafe\u0301x".
    QRegularExpression re(QStringLiteral("(?<![\\p{L}\\p{N}\\p{M}])") + escaped.join(QStringLiteral("\\s+"))
            + QStringLiteral("(?![\\p{L}\\p{N}\\p{M}])"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    if (!re.isValid())
        return std::nullopt;
    return re;
}

QString SnippetExpander::expand(const QString& text, const Snippets& snippets, const QDateTime& now)
{
    if (text.isEmpty())
        return text;
    const std::vector<Entry> prepared = entries(snippets);
    if (prepared.empty())
        return text;
    const QString whole = normalizeWhole(text);
    for (const Entry& e : prepared)
        if (e.trigger == whole)
            return fillDate(e.expansion, now);
    const QString source = matchableText(text);

    // One pass over the dictated text: every match is found in the original, an earlier entry's match wins
    // over any later one it overlaps, and an inserted expansion is never searched again.
    struct Replacement {
        qsizetype start;
        qsizetype end;
        QString text;
    };
    // Accepted matches by start: they never overlap, so a new match can only overlap the one that starts
    // last before its end, and the check stays logarithmic however many triggers repeat.
    std::map<qsizetype, Replacement> accepted;
    const QString folded = source.toCaseFolded();
    for (const Entry& e : prepared) {
        if (!mayContain(folded, e.trigger))
            continue;
        const auto re = pattern(e.trigger);
        if (!re)
            continue;
        QString filled;
        bool filledReady = false;
        auto it = re->globalMatch(source);
        while (it.hasNext()) {
            const auto match = it.next();
            const qsizetype start = match.capturedStart();
            const qsizetype end = match.capturedEnd();
            const auto after = accepted.lower_bound(end);
            if (after != accepted.begin() && std::prev(after)->second.end > start)
                continue;
            if (after != accepted.end() && after->first == start)
                continue;
            if (!filledReady) {
                filled = fillDate(e.expansion, now);
                filledReady = true;
            }
            accepted.emplace(start, Replacement { start, end, filled });
        }
    }
    if (accepted.empty())
        return text;
    QString out;
    qsizetype at = 0;
    for (const auto& [start, r] : accepted) {
        out += QStringView(source).mid(at, r.start - at);
        out += r.text;
        at = r.end;
    }
    out += QStringView(source).mid(at);
    return out;
}

bool SnippetExpander::containsTrigger(const QString& text, const Snippets& snippets)
{
    if (text.isEmpty())
        return false;
    const std::vector<Entry> prepared = entries(snippets);
    if (prepared.empty())
        return false;
    const QString whole = normalizeWhole(text);
    const QString source = matchableText(text);
    const QString folded = source.toCaseFolded();
    for (const Entry& e : prepared) {
        if (e.trigger == whole)
            return true;
        if (!mayContain(folded, e.trigger))
            continue;
        if (const auto re = pattern(e.trigger); re && re->match(source).hasMatch())
            return true;
    }
    return false;
}
