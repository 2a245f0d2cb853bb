/*
 * Turns the figures of InsightsData into CardContent, an ordered list of CardItem that the view
 * measures and paints from top to bottom. Small private builders fill one item per kind, and the
 * public functions string these items together into one card each. Cards about the voice pass
 * their data through voiceData, which swaps in sample figures while the word total is below
 * voiceUnlockWords, and mark the items showing them as veiled. The other cards show the real
 * figures whatever the total. The functions keep no state here, so a card has to be built again
 * when its data changes.
 */
#include "insights/InsightsCards.h"

#include "core/Localization.h"
#include "insights/InsightsFormat.h"

using Kind = CardItem::Kind;
using InsightsFormat::groupedNumber;

// Gives the earliest item of the kind, or null when the card has none. The pointer leads into
// items, so it must not be used after that list is changed or destroyed.
const CardItem* CardContent::first(CardItem::Kind kind) const
{
    for (const CardItem& item : items) {
        if (item.kind == kind)
            return &item;
    }
    return nullptr;
}

// Collects the matching items in card order; the list is empty if none match. Its pointers refer
// to this card's own items and not to copies, so the card must outlive them unchanged.
QList<const CardItem*> CardContent::all(CardItem::Kind kind) const&
{
    QList<const CardItem*> out;
    for (const CardItem& item : items) {
        if (item.kind == kind)
            out.append(&item);
    }
    return out;
}

namespace InsightsCards {

namespace {

// The literals in this file hold accents, guillemets and dashes, so the bytes have to be read as
// UTF-8 for them to survive.
QString tr2(const char* italian, const char* english)
{
    return translate(QString::fromUtf8(italian), QString::fromUtf8(english));
}

// The base of the other builders. Fields not set here keep the defaults of CardItem, and each
// builder overrides just those its kind needs.
CardItem item(Kind kind, const QString& text = {}, bool veiled = false)
{
    CardItem i;
    i.kind = kind;
    i.text = text;
    i.veiled = veiled;
    return i;
}

// The number travels in value and the text stays empty. It is stored even when placeholder is set,
// so a reader of the item has to check that flag first.
CardItem bigNumber(qint64 value, bool placeholder, bool veiled = false)
{
    CardItem i = item(Kind::bigNumber, {}, veiled);
    i.value = double(value);
    i.placeholder = placeholder;
    return i;
}

// A spacer has no content: its whole height is carried by padTop.
CardItem spacer(double height)
{
    CardItem i = item(Kind::spacer);
    i.padTop = height;
    return i;
}

// The pad applies on both sides, so divider(10) puts 10 above the line and 10 below it.
CardItem divider(double pad, bool veiled = false)
{
    CardItem i = item(Kind::divider, {}, veiled);
    i.padTop = pad;
    i.padBottom = pad;
    return i;
}

// The figure goes into text and its label into detail. An empty symbol means that the row names no
// icon.
CardItem detailRow(const QString& value, const QString& label, const QString& symbol, bool veiled = false)
{
    CardItem i = item(Kind::detailRow, value, veiled);
    i.detail = label;
    i.symbol = symbol;
    i.padTop = 3;
    i.padBottom = 3;
    return i;
}

// The speed is not clamped here: value may exceed maxValue, so whoever draws the gauge has to
// expect that.
CardItem gauge(qint64 wpm, const QString& top, const QString& bottom, bool veiled = false)
{
    CardItem i = item(Kind::gauge, top, veiled);
    i.detail = bottom;
    i.value = double(wpm);
    i.maxValue = gaugeMaximum;
    return i;
}

CardItem header(const QString& title, const QString& trailing, double padBottom)
{
    CardItem i = item(Kind::header, title);
    i.detail = trailing;
    i.padBottom = padBottom;
    return i;
}

CardItem title(const QString& text)
{
    CardItem i = item(Kind::title, text);
    i.padBottom = 10;
    return i;
}

CardItem emptyLine(const QString& text, bool veiled = false)
{
    CardItem i = item(Kind::emptyLine, text, veiled);
    i.padTop = 16;
    i.padBottom = 16;
    return i;
}

} // namespace

// Reaching exactly voiceUnlockWords already unlocks; one word fewer is still locked.
bool isVoiceLocked(const InsightsData& data)
{
    return data.totalWords < voiceUnlockWords;
}

// A negative total counts as zero, so the result never exceeds voiceUnlockWords. While locked it
// is at least 1, and once unlocked it is 0.
qint64 remainingWords(const InsightsData& data)
{
    return isVoiceLocked(data) ? voiceUnlockWords - std::max<qint64>(0, data.totalWords) : 0;
}

// Replaces the voice figures but leaves totalWords alone, so isVoiceLocked gives the same answer
// for the sample as for the real data. Callers still take the lock from the original data and the
// figures from this copy.
InsightsData voiceData(const InsightsData& data)
{
    if (!isVoiceLocked(data))
        return data;
    InsightsData sample = data;
    // The sample figures must agree with each other and fill every voice card: 30 timed samples
    // select the gauge instead of the note, and the pace bands 9 + 51 + 27 add up to the 87
    // dictations.
    sample.wpm = 142;
    sample.wpmSamples = 30;
    sample.totalDictations = 87;
    sample.avgDurationSeconds = 38.0;
    sample.avgWordsPerDictation = 64;
    sample.longestDictationWords = 412;
    sample.fillersRemoved = 53;
    sample.backtracks = 12;
    sample.paceBands = { 9, 51, 27 };
    return sample;
}

QString unlockLine(qint64 remaining)
{
    const QString n = groupedNumber(remaining);
    return translate(QStringLiteral("Si sblocca tra %1 parole").arg(n), QStringLiteral("Unlocks in %1 words").arg(n));
}

// Does not test the lock itself: with unlocked data the line would count 0 words, so the caller
// decides when the banner appears.
CardContent unlockBanner(const InsightsData& data, bool displayFace)
{
    CardContent banner;
    CardItem line = item(Kind::bannerLine, unlockLine(remainingWords(data)));
    line.displayFace = displayFace;
    line.padTop = 18;
    CardItem hint
        = item(Kind::bannerHint, tr2("Continua a dettare: si apre da sola", "Keep dictating: it opens up on its own"));
    hint.padTop = 10;
    hint.padBottom = 14;
    banner.items << line << hint;
    return banner;
}

// Reads the real data without going through voiceData, so nothing here is veiled or sampled, even
// below the unlock threshold.
CardContent speedCard(const InsightsData& data)
{
    CardContent card;
    card.items << bigNumber(data.wpm, data.wpmSamples == 0)
               << item(Kind::eyebrow, tr2("PAROLE AL MINUTO", "WORDS PER MINUTE")) << spacer(8);
    // With no timed sample there is no speed to place on a gauge, so a note takes its place and
    // the number above is flagged as a placeholder.
    if (data.wpmSamples < 1) {
        card.items << item(Kind::note,
            tr2("Disponibile dopo qualche dettatura cronometrata.", "Available after a few timed dictations."));
    } else {
        card.items << gauge(data.wpm, InsightsFormat::typingRatio(data.wpm), tr2("la tastiera", "typing"));
    }
    return card;
}

CardContent fixesCard(const InsightsData& data)
{
    CardContent card;
    // The headline is the sum of the two rows below it. It goes through saturatingAdd because
    // overflow in a plain signed addition is undefined behaviour.
    card.items << bigNumber(InsightsFormat::saturatingAdd(data.wordsCorrected, data.dictionaryFixes), false)
               << item(Kind::eyebrow, tr2("CORREZIONI DI QUENVALE", "FIXES BY QUENVALE")) << divider(10)
               << detailRow(groupedNumber(data.wordsCorrected), tr2("parole ripulite", "words cleaned up"),
                      QStringLiteral("info.circle"))
               << detailRow(groupedNumber(data.dictionaryFixes), tr2("correzioni mirate", "targeted fixes"),
                      QStringLiteral("info.circle"));
    return card;
}

CardContent totalWordsCard(const InsightsData& data, int dayOfYear)
{
    CardContent card;
    CardItem pills = item(Kind::pills);
    pills.padTop = 8;
    card.items << bigNumber(data.totalWords, false)
               << item(Kind::eyebrow, tr2("PAROLE TOTALI DETTATE", "TOTAL WORDS DICTATED")) << divider(10)
               << item(Kind::paragraph, InsightsFormat::textEquivalent(data.totalWords, dayOfYear)) << pills;
    return card;
}

// The header shows distinctApps while the rows come from appUsage, cut at maxAppRows, so the count
// can be larger than the number of rows.
CardContent appsCard(const InsightsData& data, const NameOf& nameOf)
{
    CardContent card;
    const QString count = QString::number(data.distinctApps);
    card.items << header(tr2("Uso desktop", "Desktop usage"),
        translate(QStringLiteral("APP USATE | ") + count, QStringLiteral("APPS USED | ") + count), 6);
    if (data.appUsage.isEmpty()) {
        card.items << emptyLine(
            tr2("Le app in cui detti compariranno qui.", "The apps you dictate in will show up here."));
        return card;
    }
    // Rows keep the order of appUsage; nothing is sorted here, so the list must arrive with the
    // apps to show first.
    for (int i = 0; i < std::min<int>(maxAppRows, int(data.appUsage.size())); ++i) {
        const InsightsData::AppUsageStat& entry = data.appUsage.at(i);
        // Without a nameOf function the bundle ID serves as the name. It is also kept in extra,
        // since text may hold a display name that no longer identifies the app.
        CardItem row = item(Kind::appRow, nameOf ? nameOf(entry.bundleID) : entry.bundleID);
        row.extra = entry.bundleID;
        row.value = entry.share;
        row.index = i;
        row.padTop = 4;
        row.padBottom = 4;
        card.items << row;
    }
    return card;
}

// The day and the first weekday come in as arguments instead of being read from the clock or the
// locale, so the same input gives the same grid.
CardContent streakCard(const InsightsData& data, const QDate& today, Qt::DayOfWeek firstWeekday)
{
    CardContent card;
    const QString current = QString::number(data.currentStreak);
    const QString longest = QString::number(data.longestStreak);
    card.items << header(
        translate(current + QStringLiteral(" giorni di fila"), current + QStringLiteral("-day streak")),
        translate(QStringLiteral("RECORD | ") + longest + QStringLiteral(" GIORNI"),
            QStringLiteral("RECORD | ") + longest + QStringLiteral(" DAYS")),
        10);
    CardItem map = item(Kind::heatmap);
    map.weeks = StreakGrid::weeks(data.activeDays, today, firstWeekday, 7);
    card.items << map;
    return card;
}

// While locked, the number and gauge show the sample's 142 under a veil. The eyebrow is not
// veiled, so the card still says what it measures.
CardContent dictationSpeedCard(const InsightsData& data)
{
    const bool locked = isVoiceLocked(data);
    const InsightsData v = voiceData(data);
    CardContent card;
    card.items << bigNumber(v.wpm, v.wpmSamples == 0, locked)
               << item(Kind::eyebrow, tr2("VELOCITÀ DI DETTATURA", "DICTATION SPEED")) << spacer(8);
    if (v.wpmSamples < 1) {
        card.items << item(Kind::note,
            tr2("La velocità del tuo parlato apparirà dopo qualche dettatura.",
                "Your speaking speed will show up after a few dictations."),
            locked);
    } else {
        card.items << gauge(v.wpm, QString::number(v.wpm), tr2("parole/min", "words/min"), locked);
    }
    return card;
}

CardContent averageLengthCard(const InsightsData& data)
{
    const bool locked = isVoiceLocked(data);
    const InsightsData v = voiceData(data);
    CardContent card;
    // An em dash stands in when there is no positive average, so an empty history does not read as
    // a length of zero.
    const QString value
        = v.avgDurationSeconds > 0 ? InsightsFormat::averageLength(v.avgDurationSeconds) : QString(QChar(0x2014));
    card.items << item(Kind::valueText, value, locked) << item(Kind::eyebrow, tr2("DURATA MEDIA", "AVERAGE LENGTH"))
               << spacer(6)
               << item(Kind::note,
                      tr2("Quanto dura in media una tua dettatura.",
                          "How long one of your dictations lasts on average."),
                      locked);
    return card;
}

CardContent wordsPerDictationCard(const InsightsData& data)
{
    const bool locked = isVoiceLocked(data);
    const InsightsData v = voiceData(data);
    CardContent card;
    // An average below 1 marks the number as a placeholder, while the two rows below print their
    // figures even when these are 0.
    card.items << bigNumber(v.avgWordsPerDictation, v.avgWordsPerDictation < 1, locked)
               << item(Kind::eyebrow, tr2("PAROLE PER DETTATURA", "WORDS PER DICTATION")) << divider(10)
               << detailRow(QString::number(v.longestDictationWords), tr2("la più lunga", "the longest"), {}, locked)
               << detailRow(
                      QString::number(v.totalDictations), tr2("dettature totali", "dictations in total"), {}, locked);
    return card;
}

CardContent fluencyCard(const InsightsData& data)
{
    const bool locked = isVoiceLocked(data);
    const InsightsData v = voiceData(data);
    // The figure goes into text, the label into detail and the sample phrases into extra. The lock
    // is captured once, so both rows are veiled alike, as is the divider between them.
    auto row = [locked](const QString& symbol, qint64 figure, const QString& label, const QString& examples) {
        CardItem i = item(Kind::fluencyRow, groupedNumber(figure), locked);
        i.symbol = symbol;
        i.detail = label;
        i.extra = examples;
        return i;
    };
    CardContent card;
    card.items << title(tr2("Fluidità del parlato", "Speech fluency"))
               << row(QStringLiteral("waveform"), v.fillersRemoved, tr2("intercalari tolti", "filler words removed"),
                      tr2("«ehm», «cioè», «boh»…", "\"um\", \"like\", \"you know\"…"))
               << divider(8, locked)
               << row(QStringLiteral("arrow.uturn.backward"), v.backtracks,
                      tr2("ripensamenti a voce", "spoken second thoughts"),
                      tr2("«… anzi …», «no aspetta»", "\"… actually …\", \"no wait\""));
    return card;
}

CardContent paceCard(const InsightsData& data)
{
    const bool locked = isVoiceLocked(data);
    // Copied by value, because voiceData returns a temporary that is gone after this statement.
    const InsightsData::PaceBands bands = voiceData(data).paceBands;
    CardContent card;
    card.items << title(tr2("Ritmo del parlato", "Speaking pace"));
    // Only three empty bands lead here, which also keeps a zero total away from paceFraction. With
    // counts 2, 0 and 0 all three rows are built, two of them with a count of 0.
    if (bands.slow == 0 && bands.medium == 0 && bands.fast == 0) {
        card.items << emptyLine(tr2("Il ritmo apparirà dopo qualche dettatura cronometrata.",
                                    "Your pace will show up after a few timed dictations."),
            locked);
        return card;
    }
    struct Band {
        QString label;
        qint64 count;
        QString range;
    };
    const Band rows[] = {
        { tr2("Lento", "Slow"), bands.slow, tr2("< 100 p/m", "< 100 wpm") },
        { tr2("Medio", "Medium"), bands.medium, tr2("100–160 p/m", "100–160 wpm") },
        { tr2("Veloce", "Fast"), bands.fast, tr2("> 160 p/m", "> 160 wpm") },
    };
    int index = 0;
    for (const Band& band : rows) {
        CardItem i = item(Kind::paceRow, band.label, locked);
        i.count = band.count;
        // Every row passes the same three counts, so the fractions share one basis and can be
        // compared between bands.
        i.value = InsightsFormat::paceFraction(band.count, bands.slow, bands.medium, bands.fast);
        i.detail = band.range;
        // Numbers the bands from slow to fast as 0, 1 and 2, following the order of the array
        // above.
        i.index = index++;
        i.padTop = 4;
        i.padBottom = 4;
        card.items << i;
    }
    return card;
}

} // namespace InsightsCards
