#include "agent/bridge/Graphemes.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <optional>

namespace {
// The UTF-16 offset where the first count clusters of text end, or nothing when text has no more
// than count clusters. The finder reads a prefix that grows until it holds the answer: a boundary
// inside the prefix depends only on what comes before it, so only the prefix's own end is unsure.
std::optional<qsizetype> endOfClusters(const QString& text, qsizetype count)
{
    qsizetype window = std::max<qsizetype>(64, count * 4 + 16);
    for (;;) {
        const bool whole = window >= text.size();
        const qsizetype length = whole ? text.size() : window;
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData(), length);
        qsizetype found = 0;
        qsizetype start = 0;
        while (finder.toNextBoundary() != -1) {
            const qsizetype end = finder.position();
            if (!whole && end >= length)
                break;
            if (end > start && found++ == count)
                return start;
            start = end;
        }
        if (whole)
            return std::nullopt;
        window *= 2;
    }
}
} // namespace

Graphemes::Graphemes(const QString& text)
    : m_text(text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        if (end > start)
            m_ends.push_back(int(end));
        start = end;
    }
}

QString Graphemes::at(qsizetype i) const
{
    return m_text.mid(startOf(i), m_ends[size_t(i)] - startOf(i));
}

QString Graphemes::mid(qsizetype from, qsizetype count) const
{
    const qsizetype first = std::clamp<qsizetype>(from, 0, size());
    const qsizetype end = count < 0 ? size() : std::clamp<qsizetype>(from + count, first, size());
    return m_text.mid(startOf(first), startOf(end) - startOf(first));
}

qsizetype Graphemes::count(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype n = 0;
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        if (finder.position() > start)
            ++n;
        start = finder.position();
    }
    return n;
}

bool Graphemes::longerThan(const QString& text, qsizetype count)
{
    return endOfClusters(text, count).has_value();
}

QString Graphemes::leftOf(const QString& text, qsizetype count)
{
    const auto end = endOfClusters(text, std::max<qsizetype>(0, count));
    return end ? text.left(*end) : text;
}
