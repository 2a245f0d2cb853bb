/*
 * Converts style categories and tones to and from the raw strings kept in the settings, and builds
 * the Italian formatting rule that goes into the cleanup prompt. A stored string goes through
 * resolveStyleTone to become a tone, and stylePromptRule turns that tone and a category into text.
 * Both ask the style pack only for the imported tone, and both fall back to casual when the pack
 * cannot serve.
 */
#include "core/StyleTone.h"

#include "platform/Log.h"

#include <mutex>

namespace {
// Said once per run, so a start that forgot the pack shows in the log.
void noteNullPack()
{
    // The three NullStylePackView methods share this flag, so whichever is asked first logs the
    // line and the others stay quiet, even when first calls come from several threads.
    static std::once_flag noted;
    std::call_once(noted, [] { qv::log(QStringLiteral("stile: nessun pacchetto di stile collegato")); });
}

const QString kRulePrefix = QStringLiteral(
    "- FORMATTAZIONE FINALE (ha la precedenza su qualsiasi regola precedente su maiuscole e punteggiatura): ");
} // namespace

QString rawValue(StyleCategory category)
{
    switch (category) {
    case StyleCategory::personal:
        return QStringLiteral("personal");
    case StyleCategory::work:
        return QStringLiteral("work");
    case StyleCategory::email:
        return QStringLiteral("email");
    case StyleCategory::other:
        return QStringLiteral("other");
    }
    // Reached only by a value outside the enumerators. With no default case, a compiler can warn
    // when a new enumerator is left out.
    return {};
}

QString rawValue(StyleTone tone)
{
    switch (tone) {
    case StyleTone::formal:
        return QStringLiteral("formal");
    case StyleTone::casual:
        return QStringLiteral("casual");
    case StyleTone::excited:
        return QStringLiteral("excited");
    case StyleTone::imported:
        return QStringLiteral("imported");
    }
    return {};
}

// Inverts rawValue by trying each category, so the strings are spelled in one place. The match is
// exact: "work" is found, "Work" is not.
std::optional<StyleCategory> styleCategoryFromRaw(const QString& raw)
{
    for (const auto category : allStyleCategories)
        if (rawValue(category) == raw)
            return category;
    return std::nullopt;
}

std::optional<StyleTone> styleToneFromRaw(const QString& raw)
{
    // A new tone must be added to this list too, or its stored string reads back as unknown and
    // resolves to casual.
    for (const auto tone : { StyleTone::formal, StyleTone::casual, StyleTone::excited, StyleTone::imported })
        if (rawValue(tone) == raw)
            return tone;
    return std::nullopt;
}

bool NullStylePackView::isInstalled() const
{
    noteNullPack();
    return false;
}

std::optional<QString> NullStylePackView::name() const
{
    noteNullPack();
    return std::nullopt;
}

std::optional<QString> NullStylePackView::rules(StyleCategory) const
{
    noteNullPack();
    return std::nullopt;
}

StyleTone resolveStyleTone(const std::optional<QString>& stored, const StylePackView& pack)
{
    if (!stored)
        return StyleTone::casual;
    const auto tone = styleToneFromRaw(*stored);
    if (!tone)
        return StyleTone::casual;
    // The stored value is not changed here, so the imported tone comes back once a pack is
    // installed again.
    if (*tone == StyleTone::imported)
        return pack.isInstalled() ? StyleTone::imported : StyleTone::casual;
    return *tone;
}

QString stylePromptRule(StyleCategory category, StyleTone tone, const StylePackView& pack)
{
    switch (tone) {
    case StyleTone::formal:
        return kRulePrefix
            + QStringLiteral("scrivi in stile FORMALE — maiuscola a inizio di ogni frase e punteggiatura completa, "
                             "l'ultima frase deve finire con il punto (o con ? se è una domanda).");
    case StyleTone::excited:
        // For personal messages this tone asks for all lower case and no final full stop, not for
        // an exclamation mark.
        if (category == StyleCategory::personal)
            return kRulePrefix
                + QStringLiteral("scrivi in stile MOLTO INFORMALE — TUTTO in minuscolo, compresa la prima lettera di "
                                 "ogni frase (solo i nomi propri di persona, luogo o marchio restano con la "
                                 "maiuscola), e l'ultima frase NON deve finire con il punto.");
        return kRulePrefix
            + QStringLiteral("scrivi in stile ENTUSIASTA — maiuscole e punteggiatura normali, ma l'ultima frase deve "
                             "chiudersi con un punto esclamativo al posto del punto (un solo ! e mai su una domanda).");
    case StyleTone::imported: {
        const auto rules = pack.rules(category);
        // A pack may have no rules for this one category; the break below then leads to the casual
        // rule.
        if (rules && !rules->isEmpty()) {
            QString line = kRulePrefix + QStringLiteral("scrivi seguendo le regole del pacchetto di stile aziendale");
            if (const auto name = pack.name())
                line += QStringLiteral(" «") + *name + QStringLiteral("»");
            return line + QStringLiteral(":\n") + *rules;
        }
        break;
    }
    case StyleTone::casual:
        break;
    }
    return kRulePrefix
        + QStringLiteral("scrivi in stile INFORMALE — maiuscola a inizio frase SÌ, ma punteggiatura leggera: l'ultima "
                         "frase NON deve finire con il punto (lascia l'ultima parola senza punto finale) e usa poche "
                         "virgole, solo quelle necessarie a capire.");
}
