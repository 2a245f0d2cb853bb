/*
 * Works out the agent card's colours from the stored settings. A recognised look name picks one of
 * three fixed sets; any other text leads to a set computed from the resting bar's colour, and the
 * notch card builds its black set from that same colour. Nothing is kept between calls: each reads
 * the store it is given, so a caller must ask again after a setting changes.
 */
#include "agent/hud/AgentHUDGlass.h"

#include "core/SettingsKeys.h"

#include "overlay/OverlayHelpers.h"
#include "platform/UserDefaults.h"
#include "uikit/QVTheme.h"

namespace {
QColor white(double alpha)
{
    return rgba8(255, 255, 255, alpha);
}

// Weights the channel values as they are, without linearising them, and the thresholds below are
// on this scale: a grey of 128 in each channel gives about 0.50.
double luminance(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return 0.2126 * rgb.redF() + 0.7152 * rgb.greenF() + 0.0722 * rgb.blueF();
}

// Moves each channel the given share of its remaining way to 1, so 0.5 with 0.35 becomes 0.675.
// The result is opaque, whatever alpha came in.
QColor towardsWhite(const QColor& color, double fraction)
{
    const QColor rgb = color.toRgb();
    const auto mix = [fraction](double c) { return c + (1.0 - c) * fraction; };
    return QColor::fromRgbF(float(mix(rgb.redF())), float(mix(rgb.greenF())), float(mix(rgb.blueF())));
}

QColor darkInk()
{
    return rgba8(20, 21, 22);
}

QColor lightInk()
{
    return rgba8(251, 250, 247);
}

// Only a stored text counts; anything else reads as the declared default.
QString storedText(const UserDefaults& defaults, const TextSetting& setting)
{
    const QVariant value = storedValue(defaults, setting).value_or(QVariant());
    return value.typeId() == QMetaType::QString ? value.toString() : QString::fromUtf8(setting.defaultValue);
}
} // namespace

AgentHUDGlass AgentHUDGlass::preset(int index)
{
    // The lists below are positional and must follow the order of the struct's fields; two swapped
    // colours would still compile.
    AgentHUDGlass g;
    switch (index) {
    case 1:
        g = { false, rgba8(251, 249, 245, 0.66), white(0.95), rgba8(20, 21, 22, 0.06), 1.4, rgba8(17, 18, 20),
            rgba8(17, 18, 20), rgba8(14, 74, 98), rgba8(20, 21, 22), rgba8(244, 240, 231), white(0.66), white(0.9),
            rgba8(20, 21, 22), false };
        break;
    case 2:
        g = { true, rgba8(44, 30, 56, 0.56), rgba8(241, 219, 252, 0.6), rgba8(241, 219, 252, 0.1), 1.2,
            rgba8(251, 247, 253), rgba8(245, 231, 252), rgba8(245, 231, 252), rgba8(241, 219, 252), rgba8(20, 21, 22),
            rgba8(241, 219, 252, 0.18), rgba8(241, 219, 252, 0.42), rgba8(251, 247, 253), true };
        break;
    default:
        g = { true, rgba8(24, 25, 28, 0.6), white(0.5), white(0.09), 1.2, lightInk(), lightInk(), rgba8(220, 233, 245),
            rgba8(183, 207, 230), darkInk(), white(0.15), white(0.34), lightInk(), false };
        break;
    }
    return g;
}

AgentHUDGlass AgentHUDGlass::autoVibrancy(const QColor& bar)
{
    // This one test drives each light or dark choice below, which keeps ink and background in
    // contrast.
    const bool light = luminance(bar) >= 0.55;
    QColor fill = bar.toRgb();
    fill.setAlphaF(0.62f);
    const QColor ink = light ? rgba8(17, 18, 20) : lightInk();
    return { !light, fill, light ? white(0.9) : white(0.5), light ? rgba8(20, 21, 22, 0.08) : white(0.08), 1.2, ink,
        ink, ink, light ? darkInk() : towardsWhite(bar, 0.35), light ? lightInk() : darkInk(),
        light ? white(0.55) : white(0.16), light ? white(0.9) : white(0.34), ink, false };
}

AgentHUDGlass AgentHUDGlass::restingBarFor(const QColor& bar)
{
    const QColor clear(0, 0, 0, 0);
    // The bar colour becomes the selected row's background, so that row's text turns dark once the
    // colour measures above 0.6.
    return { true, rgba8(0, 0, 0), clear, clear, 0, lightInk(), lightInk(), rgba8(220, 233, 245), bar.toRgb(),
        luminance(bar) > 0.6 ? darkInk() : lightInk(), white(0.15), white(0.3), lightInk(), false };
}

QColor AgentHUDGlass::barColor(const UserDefaults& defaults)
{
    return OverlayHelpers::contrastInkColor(storedText(defaults, SettingsKeys::restingBarColor));
}

AgentHUDGlass AgentHUDGlass::current(const UserDefaults& defaults)
{
    const QString look = storedText(defaults, SettingsKeys::agentHUDGlass).toLower();
    if (look == QLatin1String("scuro"))
        return preset(0);
    if (look == QLatin1String("chiaro"))
        return preset(1);
    if (look == QLatin1String("tinto"))
        return preset(2);
    return autoVibrancy(barColor(defaults));
}

AgentHUDGlass AgentHUDGlass::restingBar(const UserDefaults& defaults)
{
    return restingBarFor(barColor(defaults));
}
