#include "core/QVPatterns.h"

#include <algorithm>
#include <mutex>

namespace {
const QChar kMarker(0x0001);

// One pass over the template: an inserted value is copied as it is, so a "{1}" inside value 0 stays
// literal (and the brace then rejects the result) instead of being filled with value 1.
QString filledTemplate(const QString& templateText, const QStringList& values)
{
    QString out;
    out.reserve(templateText.size());
    for (qsizetype i = 0; i < templateText.size(); ++i) {
        if (templateText.at(i) == QLatin1Char('{')) {
            const qsizetype close = templateText.indexOf(QLatin1Char('}'), i + 1);
            bool ok = false;
            const int number = close > i + 1 ? QStringView(templateText).mid(i + 1, close - i - 1).toInt(&ok) : -1;
            if (ok && number >= 0 && number < values.size()) {
                out += values.at(number);
                i = close;
                continue;
            }
        }
        out += templateText.at(i);
    }
    return out;
}
} // namespace

QVPatterns& QVPatterns::shared()
{
    static QVPatterns* instance = new QVPatterns(); // kept for the process
    return *instance;
}

std::vector<QVPatterns::Pattern> QVPatterns::buildPatterns(const L10nTable& table)
{
    std::vector<Pattern> list;
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        if (!it.key().contains(kMarker))
            continue;
        Pattern pattern;
        pattern.segments = it.key().split(kMarker);
        for (const auto& segment : pattern.segments)
            pattern.weight += segment.size();
        if (pattern.weight == 0)
            continue;
        pattern.templateText = it.value();
        list.push_back(std::move(pattern));
    }
    // Heaviest first; equal weights in the order of their keys, so a run never depends on the hash order.
    std::sort(list.begin(), list.end(), [](const Pattern& a, const Pattern& b) {
        if (a.weight != b.weight)
            return a.weight > b.weight;
        return a.segments < b.segments;
    });
    return list;
}

const std::vector<QVPatterns::Pattern>& QVPatterns::patterns(const QString& code, const L10nTable& table)
{
    {
        std::shared_lock lock(m_lock);
        const auto found = m_cache.constFind(code);
        if (found != m_cache.cend())
            return *found.value();
    }
    // Built under the exclusive lock, so two threads meeting a new language build it once.
    std::unique_lock lock(m_lock);
    auto it = m_cache.find(code);
    if (it == m_cache.end())
        it = m_cache.insert(code, new std::vector<Pattern>(buildPatterns(table)));
    return *it.value();
}

std::optional<QString> QVPatterns::translate(const QString& english, const QString& code, const L10nTable& table)
{
    for (const auto& pattern : patterns(code, table)) {
        if (auto text = match(pattern, english))
            return text;
    }
    return std::nullopt;
}

std::optional<QString> QVPatterns::match(const Pattern& pattern, const QString& text)
{
    const QStringList& segments = pattern.segments;
    if (segments.isEmpty() || !text.startsWith(segments.first()))
        return std::nullopt;
    QString rest = text.mid(segments.first().size());
    QStringList captured;
    for (qsizetype i = 1; i < segments.size(); ++i) {
        const QString& segment = segments.at(i);
        if (i == segments.size() - 1) {
            if (!rest.endsWith(segment))
                return std::nullopt;
            captured.append(rest.left(rest.size() - segment.size()));
            break;
        }
        if (segment.isEmpty())
            return std::nullopt;
        const qsizetype at = rest.indexOf(segment);
        if (at < 0)
            return std::nullopt;
        captured.append(rest.left(at));
        rest = rest.mid(at + segment.size());
    }
    const QString result = filledTemplate(pattern.templateText, captured);
    if (result.isEmpty() || result.contains(QLatin1Char('{')))
        return std::nullopt;
    return result;
}
