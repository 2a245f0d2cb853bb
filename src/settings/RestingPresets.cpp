#include "settings/RestingPresets.h"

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
        const double dl = (p.length - length) / 120;
        const double dt = (p.thickness - thickness) / 18;
        const double dop = p.opacity - opacity;
        const double d = dl * dl + dt * dt + dop * dop;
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
    const auto read = [&defaults](const QString& key, double fallback) {
        return defaults.contains(key) ? defaults.doubleValue(key) : fallback;
    };
    return nearestPreset(read(QStringLiteral("restingBarLength"), 44), read(QStringLiteral("restingBarThickness"), 8),
        read(QStringLiteral("restingBarOpacity"), 0.98));
}

void applyPreset(const QString& id, UserDefaults& defaults)
{
    for (const Preset& p : presets()) {
        if (p.id != id)
            continue;
        defaults.set(QStringLiteral("restingBarLength"), p.length);
        defaults.set(QStringLiteral("restingBarThickness"), p.thickness);
        defaults.set(QStringLiteral("restingBarRounding"), p.rounding);
        defaults.set(QStringLiteral("restingBarOpacity"), p.opacity);
        defaults.set(QStringLiteral("restingBarEdgeMargin"), p.edge);
        return;
    }
}

} // namespace RestingPresets
