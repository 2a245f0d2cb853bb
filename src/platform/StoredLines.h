#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The lines of a stored file of lines (a JSON Lines store, a log the program keeps), each decoded from UTF-8 on
// its own: a line with a byte that is not UTF-8 costs only itself, never the lines around it. Empty lines are
// skipped.
class StoredLines final {
public:
    struct Line {
        qsizetype number = 0; // 0-based, counting the skipped lines too
        QString text;
    };

    [[nodiscard]] static StoredLines decode(const QByteArray& bytes);

    // The lines that decoded, in file order.
    [[nodiscard]] const QList<Line>& lines() const { return m_lines; }
    // The bytes of the lines that are not UTF-8, as they were, for whoever keeps them aside.
    [[nodiscard]] const QList<QByteArray>& undecodable() const { return m_undecodable; }

    [[nodiscard]] static bool isUtf8(QByteArrayView line);

private:
    QList<Line> m_lines;
    QList<QByteArray> m_undecodable;
};
