/*
 * Picks the letters greedily in list order and never goes back, so an earlier title can take the
 * letter a later one needed.
 */
#include "app/shell/MenuMnemonics.h"

#include <QSet>

namespace MenuMnemonics {

QStringList assign(const QStringList& titles)
{
    QSet<QString> taken;
    QStringList marked;
    marked.reserve(titles.size());
    for (const QString& title : titles) {
        // Word starts first, then any letter or digit.
        qsizetype chosen = -1;
        // After "Cut" has taken c, "Copy" finds nothing in pass 0 and gets o in pass 1: "C&opy".
        for (int pass = 0; pass < 2 && chosen < 0; ++pass)
            for (qsizetype i = 0; i < title.size() && chosen < 0; ++i) {
                const QChar c = title[i];
                if (!c.isLetterOrNumber() || c.isSurrogate())
                    continue;
                const bool wordStart = i == 0 || !title[i - 1].isLetterOrNumber();
                if (pass == 0 && !wordStart)
                    continue;
                if (!taken.contains(c.toLower()))
                    chosen = i;
            }
        QString text;
        for (qsizetype i = 0; i < title.size(); ++i) {
            if (i == chosen)
                text += QLatin1Char('&');
            text += title[i];
            // Qt shows a doubled ampersand as one and takes no key from it: "A & B" becomes "&A &&
            // B".
            if (title[i] == QLatin1Char('&'))
                text += QLatin1Char('&');
        }
        if (chosen >= 0)
            taken.insert(title[chosen].toLower());
        marked.append(text);
    }
    return marked;
}

} // namespace MenuMnemonics
