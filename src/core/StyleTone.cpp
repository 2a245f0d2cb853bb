#include "core/StyleTone.h"

#include <mutex>

namespace {
std::mutex& packMutex()
{
    static std::mutex mutex;
    return mutex;
}

StylePackView& packSlot()
{
    static StylePackView view;
    return view;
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

std::optional<StyleCategory> styleCategoryFromRaw(const QString& raw)
{
    for (const auto category : allStyleCategories)
        if (rawValue(category) == raw)
            return category;
    return std::nullopt;
}

std::optional<StyleTone> styleToneFromRaw(const QString& raw)
{
    for (const auto tone : { StyleTone::formal, StyleTone::casual, StyleTone::excited, StyleTone::imported })
        if (rawValue(tone) == raw)
            return tone;
    return std::nullopt;
}

void setStylePackView(StylePackView view)
{
    std::lock_guard lock(packMutex());
    packSlot() = std::move(view);
}

StylePackView stylePackView()
{
    std::lock_guard lock(packMutex());
    return packSlot();
}

StyleTone resolveStyleTone(const std::optional<QString>& stored)
{
    if (!stored)
        return StyleTone::casual;
    const auto tone = styleToneFromRaw(*stored);
    if (!tone)
        return StyleTone::casual;
    if (*tone == StyleTone::imported) {
        const auto pack = stylePackView();
        return pack.isInstalled && pack.isInstalled() ? StyleTone::imported : StyleTone::casual;
    }
    return *tone;
}

QString stylePromptRule(StyleCategory category, StyleTone tone)
{
    switch (tone) {
    case StyleTone::formal:
        return kRulePrefix
            + QStringLiteral("scrivi in stile FORMALE — maiuscola a inizio di ogni frase e punteggiatura completa, "
                             "l'ultima frase deve finire con il punto (o con ? se è una domanda).");
    case StyleTone::excited:
        if (category == StyleCategory::personal)
            return kRulePrefix
                + QStringLiteral("scrivi in stile MOLTO INFORMALE — TUTTO in minuscolo, compresa la prima lettera di "
                                 "ogni frase (solo i nomi propri di persona, luogo o marchio restano con la "
                                 "maiuscola), e l'ultima frase NON deve finire con il punto.");
        return kRulePrefix
            + QStringLiteral("scrivi in stile ENTUSIASTA — maiuscole e punteggiatura normali, ma l'ultima frase deve "
                             "chiudersi con un punto esclamativo al posto del punto (un solo ! e mai su una domanda).");
    case StyleTone::imported: {
        const auto pack = stylePackView();
        const auto rules = pack.rules ? pack.rules(category) : std::nullopt;
        if (rules && !rules->isEmpty()) {
            QString line = kRulePrefix + QStringLiteral("scrivi seguendo le regole del pacchetto di stile aziendale");
            if (const auto name = pack.name ? pack.name() : std::nullopt)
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
