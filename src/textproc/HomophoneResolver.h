#pragma once

#include <QSet>
#include <QString>

#include <vector>

// Picks between words that sound alike from the hint words of the rest of the text.
class HomophoneResolver final {
public:
    HomophoneResolver() = delete;

    struct Pair {
        QString left;
        QString right;
        QSet<QString> leftHints;
        QSet<QString> rightHints;
    };

    static const std::vector<Pair>& pairs();
    static QString resolve(const QString& text);
};

// The pipeline's name for the operation.
inline QString resolveHomophones(const QString& text)
{
    return HomophoneResolver::resolve(text);
}
