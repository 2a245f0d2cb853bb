/*
 * Condenses the insights into the few figures and application ids the highlights card shows. The
 * constructor takes over the counters, and voci turns those that reach their threshold into pairs
 * of grouped number and translated label, in a fixed order. The colour functions tie each card
 * colour to its stored text, fill, image name and shown name; stored and save go through
 * fromRawValue and rawValue.
 */
#include "insights/HighlightsData.h"

#include "core/L10nState.h"
#include "core/L10nMark.h"
#include "core/Localization.h"
#include "core/SettingsKeys.h"
#include "insights/InsightsFormat.h"
#include "platform/UserDefaults.h"

HighlightsData::HighlightsData(const InsightsData& insights)
    : parole(insights.totalWords)
    , dettature(insights.totalDictations)
    , giorniAttivi(qint64(insights.activeDays.size()))
    , seriePiuLunga(insights.longestStreak)
    , correzioni(InsightsFormat::saturatingAdd(insights.wordsCorrected, insights.dictionaryFixes))
{
    // Without samples the speed stays unset, and voci leaves it out.
    if (insights.wpmSamples > 0)
        paroleAlMinuto = insights.wpm;
    for (const InsightsData::AppUsageStat& app : insights.appUsage) {
        // Takes the first three as they come, without sorting, so the order of the card's icons
        // rests on the order of appUsage.
        if (appPiuUsate.size() == 3)
            break;
        appPiuUsate.append(app.bundleID);
    }
}

QList<HighlightsData::Voce> HighlightsData::voci(const std::optional<QString>& lang) const
{
    const QString separator = highlightsGroupingSeparator(lang);
    QList<Voce> out;
    // Figures are appended in the order of the calls below, which is the order the card draws them
    // in.
    auto add = [&](bool shown, qint64 value, const char* italian, const char* english) {
        if (shown)
            out.append({ formatHighlightsNumber(value, separator),
                translate(QString::fromUtf8(italian), QString::fromUtf8(english), lang) });
    };
    add(parole >= 1, parole, "parole dettate", QV_L10N("words dictated"));
    add(dettature >= 1, dettature, "dettature", QV_L10N("dictations"));
    add(paroleAlMinuto && *paroleAlMinuto >= 1, paroleAlMinuto.value_or(0), "parole al minuto",
        QV_L10N("words per minute"));
    add(giorniAttivi >= 1, giorniAttivi, "giorni con la voce", QV_L10N("days using your voice"));
    // The one threshold of 2: a single day makes no run.
    add(seriePiuLunga >= 2, seriePiuLunga, "giorni di fila", QV_L10N("days in a row"));
    add(correzioni >= 1, correzioni, "correzioni automatiche", QV_L10N("automatic fixes"));
    return out;
}

QString highlightsGroupingSeparator(const std::optional<QString>& lang)
{
    const QString code = lang.value_or(L10nState::shared().lang());
    static const QStringList comma { "en", "zh", "hi", "bn", "ar", "ur" };
    if (comma.contains(code))
        return QStringLiteral(",");
    // The no-break space keeps a number from being split at a line end.
    if (code == QStringLiteral("fr") || code == QStringLiteral("ru"))
        return QString(QChar(0x00A0));
    // Any other code, Italian's included, gets a point.
    return QStringLiteral(".");
}

QString formatHighlightsNumber(qint64 value, const QString& separator)
{
    return InsightsFormat::groupDigits(value, separator);
}

namespace HighlightsCardColors {

const QList<HighlightsCardColor>& allCases()
{
    // fromRawValue searches this list, so a colour left out of it could not be read back from the
    // settings.
    static const QList<HighlightsCardColor> cases { HighlightsCardColor::pink, HighlightsCardColor::blue,
        HighlightsCardColor::orange, HighlightsCardColor::yellow };
    return cases;
}

QString rawValue(HighlightsCardColor colour)
{
    // These texts are both the stored setting and part of the image name; changing one loses the
    // saved choice and needs a renamed image.
    switch (colour) {
    case HighlightsCardColor::pink:
        return QStringLiteral("pink");
    case HighlightsCardColor::blue:
        return QStringLiteral("blue");
    case HighlightsCardColor::orange:
        return QStringLiteral("orange");
    case HighlightsCardColor::yellow:
        return QStringLiteral("yellow");
    }
    return QStringLiteral("pink");
}

HighlightsCardColor fromRawValue(const QString& raw)
{
    for (HighlightsCardColor colour : allCases()) {
        if (rawValue(colour) == raw)
            return colour;
    }
    // Unknown or empty text, matched with case, falls back to pink.
    return HighlightsCardColor::pink;
}

QColor color(HighlightsCardColor colour)
{
    switch (colour) {
    case HighlightsCardColor::pink:
        return QColor(244, 227, 252);
    case HighlightsCardColor::blue:
        return QColor(195, 216, 235);
    case HighlightsCardColor::orange:
        return QColor(247, 210, 170);
    case HighlightsCardColor::yellow:
        return QColor(248, 234, 182);
    }
    // Reached only by a value outside the enumeration, which gets pink's fill, as rawValue gives
    // it pink's text.
    return QColor(244, 227, 252);
}

QString imageName(HighlightsCardColor colour)
{
    // Blue gives "card-blue".
    return QStringLiteral("card-") + rawValue(colour);
}

QString displayName(HighlightsCardColor colour)
{
    // Takes no language of its own, unlike the labels in voci.
    switch (colour) {
    case HighlightsCardColor::pink:
        return translate(QStringLiteral("Rosa"), QStringLiteral("Pink"));
    case HighlightsCardColor::blue:
        return translate(QStringLiteral("Blu"), QStringLiteral("Blue"));
    case HighlightsCardColor::orange:
        return translate(QStringLiteral("Arancio"), QStringLiteral("Orange"));
    case HighlightsCardColor::yellow:
        return translate(QStringLiteral("Giallo"), QStringLiteral("Yellow"));
    }
    return {};
}

HighlightsCardColor stored(const UserDefaults& defaults)
{
    // A stored text that names no colour reads as pink and is not rewritten here.
    return fromRawValue(readSetting(defaults, SettingsKeys::highlightsCardColor));
}

void save(UserDefaults& defaults, HighlightsCardColor colour)
{
    writeSetting(defaults, SettingsKeys::highlightsCardColor, rawValue(colour));
}

} // namespace HighlightsCardColors
