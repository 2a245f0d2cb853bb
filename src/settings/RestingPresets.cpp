/*
 * Holds a fixed table of bar styles, finds the one closest to the stored values and writes a
 * chosen one back. No style id is stored: the current style is worked out from the measurements
 * each time, so values that match no style exactly still give the nearest id.
 */
#include "settings/RestingPresets.h"

#include "core/SettingsKeys.h"

#include "core/Localization.h"
#include "core/Settings.h"
#include "platform/UserDefaults.h"

namespace RestingPresets {

QList<Preset> presets()
{
    return {
        { QStringLiteral("subtle"), translate(QStringLiteral("Discreta"), QStringLiteral("Subtle")), 30, 5, 1, 0.72,
            3 },
        { QStringLiteral("standard"), translate(QStringLiteral("Standard"), QStringLiteral("Standard")), 44, 8, 1, 0.98,
            3 },
        { QStringLiteral("bold"), translate(QStringLiteral("Evidente"), QStringLiteral("Bold")), 92, 12, 1, 1, 2 },
    };
}

QString nearestPreset(double length, double thickness, double opacity)
{
    QString best;
    double bestDistance = 0;
    for (const Preset& p : presets()) {
        // Dividing by 120 and 18 brings lengths and thicknesses to a scale comparable with
        // opacity. For length 60, thickness 8 and opacity 1 the squared distances are about 0.169,
        // 0.018 and 0.121, so "standard" wins. Rounding and edge margin play no part.
        const double dl = (p.length - length) / 120;
        const double dt = (p.thickness - thickness) / 18;
        const double dop = p.opacity - opacity;
        const double d = dl * dl + dt * dt + dop * dop;
        // The empty id lets the first style in whatever its distance.
        if (best.isEmpty() || d < bestDistance) {
            best = p.id;
            bestDistance = d;
        }
    }
    return best;
}

QString nearestPreset(const UserDefaults& defaults)
{
    // Absent keys read as the standard style, as the overlay reads them.
    return nearestPreset(readSetting(defaults, SettingsKeys::restingBarLength),
        readSetting(defaults, SettingsKeys::restingBarThickness),
        readSetting(defaults, SettingsKeys::restingBarOpacity));
}

void applyPreset(const QString& id, UserDefaults& defaults)
{
    for (const Preset& p : presets()) {
        if (p.id != id)
            continue;
        writeSetting(defaults, SettingsKeys::restingBarLength, p.length);
        writeSetting(defaults, SettingsKeys::restingBarThickness, p.thickness);
        writeSetting(defaults, SettingsKeys::restingBarRounding, p.rounding);
        writeSetting(defaults, SettingsKeys::restingBarOpacity, p.opacity);
        writeSetting(defaults, SettingsKeys::restingBarEdgeMargin, p.edge);
        return;
    }
}

} // namespace RestingPresets
