#pragma once

#include <QList>
#include <QString>

class UserDefaults;

// The resting bar's three styles and the choice between them.
namespace RestingPresets {

struct Preset {
    QString id;
    QString name; // translated when the list is made
    double length;
    double thickness;
    double rounding;
    double opacity;
    double edge; // the edge margin
};

[[nodiscard]] QList<Preset> presets();
// The style nearest to the stored length, thickness and opacity; on a tie the earlier one.
[[nodiscard]] QString nearestPreset(double length, double thickness, double opacity);
[[nodiscard]] QString nearestPreset(const UserDefaults& defaults);
// Writes the style's five values; the colour is left alone. An unknown id changes nothing.
void applyPreset(const QString& id, UserDefaults& defaults);

} // namespace RestingPresets
