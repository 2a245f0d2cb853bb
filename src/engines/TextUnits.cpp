/*
 * Counts and folds text by Unicode rules, without state or locale.
 */
#include "engines/TextUnits.h"

#include <QTextBoundaryFinder>

namespace TextUnits {

qsizetype graphemeCount(const QString& text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // The finder starts at position 0, so each boundary it reaches closes one cluster: "e"
    // followed by a combining accent counts as 1.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString foldDiacritics(const QString& text)
{
    // Decomposition splits "è" into "e" and a combining grave, so that dropping marks leaves "e".
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const auto category = c.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
            || category == QChar::Mark_Enclosing)
            continue;
        out.append(c);
    }
    return out.normalized(QString::NormalizationForm_C);
}

QString foldCaseAndDiacritics(const QString& text)
{
    return foldDiacritics(text.toCaseFolded());
}

} // namespace TextUnits
