/*
 * Maps each section of the main window to its raw text and its displayed title, and raw text back
 * to a section. The raw text is the same in every language, while the title goes through
 * translate, "Insights" apart. The backward lookup runs the forward one over allCases, so both
 * directions share one set of names.
 */
#include "mainwindow/MainSection.h"

#include "core/Localization.h"

namespace MainSections {

QString rawValue(MainSection section)
{
    switch (section) {
    case MainSection::dictation:
        return QStringLiteral("dictation");
    case MainSection::audios:
        return QStringLiteral("audios");
    case MainSection::insights:
        return QStringLiteral("insights");
    case MainSection::dictionary:
        return QStringLiteral("dictionary");
    case MainSection::snippets:
        return QStringLiteral("snippets");
    case MainSection::style:
        return QStringLiteral("style");
    }
    // Only a value that is none of the enumerators, such as one made by a cast, gets here.
    return {};
}

std::optional<MainSection> fromRawValue(const QString& raw)
{
    // A section left out of allCases is never found here, even by its own raw text.
    for (MainSection section : allCases) {
        if (rawValue(section) == raw)
            return section;
    }
    return std::nullopt;
}

QString title(MainSection section)
{
    switch (section) {
    case MainSection::dictation:
        return translate(QStringLiteral("Dettatura"), QStringLiteral("Dictation"));
    case MainSection::audios:
        return translate(QStringLiteral("Audio"), QStringLiteral("Audios"));
    case MainSection::insights:
        return QStringLiteral("Insights");
    case MainSection::dictionary:
        return translate(QStringLiteral("Dizionario"), QStringLiteral("Dictionary"));
    case MainSection::snippets:
        return translate(QStringLiteral("Snippet"), QStringLiteral("Snippets"));
    case MainSection::style:
        return translate(QStringLiteral("Stile"), QStringLiteral("Style"));
    }
    return {};
}

} // namespace MainSections
