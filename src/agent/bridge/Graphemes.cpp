#include "agent/bridge/Graphemes.h"

#include <QTextBoundaryFinder>

Graphemes::Graphemes(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        if (end > start)
            m_clusters.append(text.mid(start, end - start));
        start = end;
    }
}

QString Graphemes::mid(qsizetype from, qsizetype count) const
{
    QString out;
    const qsizetype end = count < 0 ? m_clusters.size() : std::min(m_clusters.size(), from + count);
    for (qsizetype i = std::max<qsizetype>(0, from); i < end; ++i)
        out += m_clusters.at(i);
    return out;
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
