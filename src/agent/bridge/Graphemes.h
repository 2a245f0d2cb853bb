#pragma once

#include <QString>
#include <QStringList>

// User-perceived characters (extended grapheme clusters) of a text, for lengths and cuts that
// must not split an emoji or a letter with its accents.
class Graphemes final {
public:
    explicit Graphemes(const QString& text);

    [[nodiscard]] qsizetype size() const { return m_clusters.size(); }
    [[nodiscard]] const QString& at(qsizetype i) const { return m_clusters.at(i); }
    // Clusters [from, from + count) joined; count < 0 means to the end.
    [[nodiscard]] QString mid(qsizetype from, qsizetype count = -1) const;
    [[nodiscard]] QString left(qsizetype count) const { return mid(0, count); }

    static qsizetype count(const QString& text);

private:
    QStringList m_clusters;
};
