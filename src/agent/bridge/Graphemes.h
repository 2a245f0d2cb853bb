#pragma once

#include <QString>

#include <vector>

// User-perceived characters (extended grapheme clusters) of a text, for lengths and cuts that
// must not split an emoji or a letter with its accents. Holds the text and the cluster ends, not a
// string per cluster: an agent's request may carry megabytes of text.
class Graphemes final {
public:
    explicit Graphemes(const QString& text);

    [[nodiscard]] qsizetype size() const { return qsizetype(m_ends.size()); }
    [[nodiscard]] QString at(qsizetype i) const;
    // Clusters [from, from + count) joined; count < 0 means to the end.
    [[nodiscard]] QString mid(qsizetype from, qsizetype count = -1) const;
    [[nodiscard]] QString left(qsizetype count) const { return mid(0, count); }

    static qsizetype count(const QString& text);
    // Whether text has more than count clusters; reads only as far as it must.
    static bool longerThan(const QString& text, qsizetype count);
    // The first count clusters of text (all of it when shorter); reads only as far as it must.
    static QString leftOf(const QString& text, qsizetype count);

private:
    [[nodiscard]] qsizetype startOf(qsizetype i) const { return i <= 0 ? 0 : m_ends[size_t(i - 1)]; }

    QString m_text;
    std::vector<int> m_ends; // UTF-16 offset where each cluster ends
};
