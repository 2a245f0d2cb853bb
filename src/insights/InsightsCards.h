#pragma once

#include "history/InsightsData.h"
#include "insights/StreakGrid.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// What every card of the insights screen shows, as values the card widget paints: a list of items
// stacked top to bottom. Texts are translated for the current UI language.
struct CardItem {
    enum class Kind {
        bigNumber, // value; placeholder draws the dash
        valueText, // text in the big figure's style
        eyebrow,
        spacer, // padTop is its height
        note, // quiet wrapping text (12 points, opacity 0.40)
        gauge, // value of maxValue; text over detail in the centre
        divider, // padTop / padBottom around a hairline
        detailRow, // text (value) and detail (label); symbol "info.circle" or empty
        paragraph, // text, 14 points, wrapping
        pills, // the Desktop and Mobile pills
        header, // text (title) and detail (the trailing mono label)
        title, // a card title
        appRow, // text (name), extra (identifier), value (share), index (position)
        emptyLine,
        heatmap, // weeks
        fluencyRow, // symbol, text (figure), detail (label), extra (examples)
        paceRow, // text (label), count, value (fraction), detail (range label), index
        bannerLine, // the unlock line, 44 points, centred; displayFace: the display serif
        bannerHint,
    };
    Kind kind = Kind::spacer;
    QString text;
    QString detail;
    QString extra;
    QString symbol;
    double value = 0;
    std::optional<double> from; // a big figure's value before the statistics changed in place
    double maxValue = 0;
    qint64 count = 0;
    int index = 0;
    bool placeholder = false;
    bool veiled = false;
    bool displayFace = false;
    double padTop = 0;
    double padBottom = 0;
    StreakGrid::Weeks weeks;
};

struct CardContent {
    QList<CardItem> items;
    [[nodiscard]] const CardItem* first(CardItem::Kind kind) const;
    // Pointers into items: a temporary card would leave them dangling once the statement ends.
    [[nodiscard]] QList<const CardItem*> all(CardItem::Kind kind) const&;
    QList<const CardItem*> all(CardItem::Kind kind) const&& = delete;
};

namespace InsightsCards {

inline constexpr qint64 voiceUnlockWords = 2000;
inline constexpr double gaugeMaximum = 250;
inline constexpr int maxAppRows = 6;

// The voice tab stays locked below 2,000 words of the real statistics.
[[nodiscard]] bool isVoiceLocked(const InsightsData& data);
[[nodiscard]] qint64 remainingWords(const InsightsData& data);
// The figures the voice cards read: the sample figures while locked, else the data unchanged.
[[nodiscard]] InsightsData voiceData(const InsightsData& data);
[[nodiscard]] QString unlockLine(qint64 remaining);
// The banner over the locked voice tab (drawn without a card).
[[nodiscard]] CardContent unlockBanner(const InsightsData& data, bool displayFace);

using NameOf = std::function<QString(const QString& bundleID)>;

// The usage tab.
[[nodiscard]] CardContent speedCard(const InsightsData& data);
[[nodiscard]] CardContent fixesCard(const InsightsData& data);
[[nodiscard]] CardContent totalWordsCard(const InsightsData& data, int dayOfYear);
[[nodiscard]] CardContent appsCard(const InsightsData& data, const NameOf& nameOf);
[[nodiscard]] CardContent streakCard(const InsightsData& data, const QDate& today, Qt::DayOfWeek firstWeekday);

// The voice tab, from the real data (the cards take the display figures and the lock themselves).
[[nodiscard]] CardContent dictationSpeedCard(const InsightsData& data);
[[nodiscard]] CardContent averageLengthCard(const InsightsData& data);
[[nodiscard]] CardContent wordsPerDictationCard(const InsightsData& data);
[[nodiscard]] CardContent fluencyCard(const InsightsData& data);
[[nodiscard]] CardContent paceCard(const InsightsData& data);

} // namespace InsightsCards
