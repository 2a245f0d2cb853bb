#pragma once

#include "overlay/CaretIndicatorPhase.h"
#include "overlay/PillLook.h"
#include "platform/KeyNames.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>

class UserDefaults;

// What the resting bar draws for its morph values and settings; the widget only paints it.
// View coordinates, y down.
namespace RestingLook {

struct Settings {
    double scale = 1;
    double length = 44;
    double thickness = 8;
    QString colour = QStringLiteral("#1B1C1E");
    double rounding = 1;
    double edgeMargin = 3;
    double opacity = 0.98;
    QStringList keyCaps { KeyNames::alt() };
    QString label; // "Dictate", translated
    // The settings in defaults and the current translations.
    [[nodiscard]] static Settings current(const UserDefaults& defaults);
};

struct Input {
    QSizeF bounds;
    QString edge = QStringLiteral("bottom");
    double progress = 0;
    double dictationProgress = 0;
    QSizeF activeTarget; // unscaled
    double keycapPop = 1;
    std::optional<CaretIndicatorPhase> phase;
    std::optional<int> words;
    double phaseSeconds = 0;
    Settings settings;
};

struct Keycap {
    QRectF box;
    double radius = 0;
    QColor fill;
    QColor stroke;
    QString text;
    QFont font;
};

struct Render {
    QRectF shape;
    double radius = 0;
    QColor fill;
    std::optional<QColor> outline;
    double labelAlpha = 0;
    QString label;
    QFont labelFont;
    QRectF labelRect;
    QColor ink; // label and keycap text, alpha applied
    QList<Keycap> keycaps;
    QList<PillLook::Bar> bars; // the still waveform or the phase bars
    QColor barColour;
    QString phaseText;
    QFont phaseFont;
    QRectF phaseRect;
};

// Size of the bar at rest: lying at "top"/"bottom", standing at "left"/"right".
[[nodiscard]] QSizeF restingSize(const QString& edge, const Settings& settings);
// The pop scale of the keycaps: 0.55 growing to 1 with a back-out overshoot.
[[nodiscard]] double keycapScale(double pop);
[[nodiscard]] Render describe(const Input& input);
// The drag badge's circle: diameter 56·scale centred in the bounds.
[[nodiscard]] QRectF badgeCircle(const QSizeF& bounds, double scale);

} // namespace RestingLook
