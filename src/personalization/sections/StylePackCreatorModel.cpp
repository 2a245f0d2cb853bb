/*
 * Turns the texts of a draft into a style pack, a file and a proposed file name. Draft::pack walks
 * the categories, skips those without rules, pairs the rest with an opening expanded into preview
 * lines through the category's writing context, and returns what sanitizeStylePack makes of it.
 * writeStylePackFile sanitizes once more before encoding, so a pack that did not come from a draft
 * goes through the same step. Nothing is kept between calls.
 */
#include "personalization/sections/StylePackCreatorModel.h"

#include "core/Localization.h"
#include "core/StyleTone.h"
#include "personalization/PackStore.h"
#include "personalization/sections/StyleData.h"
#include "platform/AtomicFile.h"
#include "platform/Text.h"

namespace StylePackCreatorModel {

QString defaultPackOpening(const QString& categoryKey)
{
    const StyleData::Context context = StyleData::context(categoryKey);
    return context.tones.isEmpty() ? QString() : context.tones.first().body;
}

QList<PackLine> packPreviewLines(const QString& categoryKey, const QString& opening)
{
    const StyleData::Context context = StyleData::context(categoryKey);
    const QString speaker = kPackSpeakerIds[context.speaker];
    const QString reply = kPackSpeakerIds[context.replySpeaker];
    QList<PackLine> lines { { speaker, opening }, { reply, context.reply } };
    for (qsizetype i = 0; i < context.more.size(); ++i)
        lines.append({ i % 2 == 0 ? speaker : reply, context.more[i] });
    return lines;
}

QString packRulesInstruction(const QString& rules)
{
    return translate(
        QStringLiteral("Riscrivi il testo qui sotto applicando ESATTAMENTE queste regole di stile aziendale:\n") + rules
            + QStringLiteral("\n\nMantieni il significato e la lingua originale. Non aggiungere commenti."),
        QStringLiteral("Rewrite the text below applying EXACTLY these company style rules:\n") + rules
            + QStringLiteral("\n\nKeep the meaning and the original language. Do not add comments."));
}

QString packFileSlug(const QString& text)
{
    const QString folded = Text::toLower(Text::foldDiacritics(text));
    QString slug;
    bool lastWasSeparator = false;
    for (const QString& character : Text::graphemes(folded)) {
        if (Text::isLetterOrNumber(character)) {
            slug += character;
            lastWasSeparator = false;
            continue;
        }
        // A run of other characters gives one hyphen, and none at the start: "Rossi & Figli."
        // becomes "rossi-figli-" here, and the loop below drops the last hyphen.
        if (!slug.isEmpty() && !lastWasSeparator)
            slug += u'-';
        lastWasSeparator = true;
    }
    while (slug.endsWith(u'-'))
        slug.chop(1);
    // The limit of 40 counts graphemes, so the cut cannot split a character that takes several
    // UTF-16 units.
    return slug.left(Text::utf16OffsetOfGrapheme(slug, 40));
}

QString suggestedPackFileName(const QString& company, const QString& name)
{
    QString slug = packFileSlug(company.isEmpty() ? name : company);
    // A text such as "!!!" has no letter or number and leaves nothing to name the file with.
    if (slug.isEmpty())
        slug = QStringLiteral("quenvale");
    return slug + QStringLiteral("-stile.qvstyle");
}

bool Draft::canExport() const
{
    if (Text::trimSpacesAndTabs(nome).isEmpty())
        return false;
    for (const StyleCategory category : allStyleCategories)
        if (!Text::trimSpacesAndTabs(regole.value(rawValue(category))).isEmpty())
            return true;
    return false;
}

StylePack Draft::pack(const QDateTime& now) const
{
    StylePack pack;
    pack.version = 1;
    pack.nome = Text::trimSpacesAndTabs(nome);
    pack.azienda = Text::trimSpacesAndTabs(azienda);
    pack.creatoIl = now;
    for (const StyleCategory category : allStyleCategories) {
        const QString key = rawValue(category);
        const QString rules = Text::trimWhitespace(regole.value(key));
        if (rules.isEmpty())
            continue;
        // An opening that is present but empty stays empty; the default comes in only when the
        // draft has no entry for the category.
        const QString opening
            = Text::trimWhitespace(aperture.contains(key) ? aperture.value(key) : defaultPackOpening(key));
        pack.categorie.insert(key, { rules, packPreviewLines(key, opening) });
    }
    return sanitizeStylePack(pack);
}

bool writeStylePackFile(const StylePack& pack, const QString& path)
{
    return writeFileAtomically(path, encodeStylePack(sanitizeStylePack(pack)));
}

} // namespace StylePackCreatorModel
