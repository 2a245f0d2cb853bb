#pragma once

#include "core/SettingsKeys.h"
#include "history/InsightsData.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class UserDefaults;

// The figures of the shareable highlights card, taken from the insights statistics.
struct HighlightsData {
    struct Voce {
        QString valore;
        QString etichetta;
        bool operator==(const Voce&) const = default;
    };

    qint64 parole = 0;
    qint64 dettature = 0;
    qint64 giorniAttivi = 0;
    qint64 seriePiuLunga = 0;
    std::optional<qint64> paroleAlMinuto;
    qint64 correzioni = 0;
    QStringList appPiuUsate; // at most three identifiers, most used first

    HighlightsData() = default;
    explicit HighlightsData(const InsightsData& insights);
    bool operator==(const HighlightsData&) const = default;

    // The figures shown, in their fixed order, in the language given (none: the UI language).
    [[nodiscard]] QList<Voce> voci(const std::optional<QString>& lang = std::nullopt) const;
};

// "," for en zh hi bn ar ur, a no-break space for fr ru, "." for every other language.
[[nodiscard]] QString highlightsGroupingSeparator(const std::optional<QString>& lang = std::nullopt);
[[nodiscard]] QString formatHighlightsNumber(qint64 value, const QString& separator);

// The card's four background colours; stored under "highlightsCardColor" as the raw value.
enum class HighlightsCardColor { pink, blue, orange, yellow };

namespace HighlightsCardColors {
inline const QString defaultsKey = SettingsKeys::highlightsCardColor.name();
[[nodiscard]] const QList<HighlightsCardColor>& allCases();
[[nodiscard]] QString rawValue(HighlightsCardColor colour);
// An unknown raw value reads as pink.
[[nodiscard]] HighlightsCardColor fromRawValue(const QString& raw);
[[nodiscard]] QColor color(HighlightsCardColor colour);
[[nodiscard]] QString imageName(HighlightsCardColor colour);
// The swatch's tooltip in the UI language.
[[nodiscard]] QString displayName(HighlightsCardColor colour);
[[nodiscard]] HighlightsCardColor stored(const UserDefaults& defaults);
void save(UserDefaults& defaults, HighlightsCardColor colour);
} // namespace HighlightsCardColors
