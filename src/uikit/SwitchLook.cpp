/*
 * Works out the switch's geometry and colours for one state, and the frames between two states.
 * make() turns an input and a theme into a finished look, and blend() mixes two such looks by a
 * progress. SwitchMotion supplies that progress from the elapsed seconds, along with the time
 * after which the animation can end.
 */
#include "uikit/SwitchLook.h"

#include "uikit/Easing.h"

SwitchLook SwitchLook::make(const QVTheme& theme, const Input& in)
{
    SwitchLook look;
    const bool regular = in.size == Size::regular;
    look.width = regular ? 46 : 38;
    look.height = regular ? 26 : 22;
    look.haloDiameter = 1.6 * look.height;
    look.symbolSize = regular ? 11 : 9;
    const double pressedD = regular ? 25 : 21;
    const double onD = regular ? 22 : 18;
    const double offPlainD = regular ? 16 : 13;
    // A press on an enabled switch wins over the other cases. Showing icons gives the off thumb
    // the on diameter: 22 instead of 16 at regular size.
    if (in.pressed && in.enabled)
        look.thumbDiameter = pressedD;
    else if (in.isOn || in.showsIcons)
        look.thumbDiameter = onD;
    else
        look.thumbDiameter = offPlainD;
    const double d = look.thumbDiameter;
    const double left = in.isOn ? look.width - d - thumbInset : thumbInset;
    // Turns the thumb's left edge into the distance between its centre and the track's. Regular
    // and on: left is 46 - 22 - 3 = 21, so the offset is 21 + 11 - 23 = 9. Regular, off and plain:
    // 3 + 8 - 23 = -12.
    look.thumbOffset = left + d / 2 - look.width / 2;

    const QColor on = in.tint.value_or(theme.accent());
    look.trackFill = in.isOn ? on : theme.background();
    look.trackStrokeColor = in.isOn ? on : theme.stroke();
    look.haloColor = in.isOn ? on : theme.text();
    look.haloOpacity = in.pressed ? 0.16 : 0;
    look.thumbFill = in.isOn ? QColor(Qt::white) : theme.textAt(0.75);
    if (in.showsIcons) {
        look.symbol = in.isOn ? QStringLiteral("checkmark") : QStringLiteral("xmark");
        look.symbolColor = in.isOn ? on : theme.surface();
    }
    look.opacity = in.enabled ? 1 : 0.45;
    return look;
}

namespace {
QColor mix(const QColor& a, const QColor& b, double p)
{
    // A spring's progress can pass 1, which would push channels outside the 0 to 1 range that
    // fromRgbF() accepts.
    const double q = std::clamp(p, 0.0, 1.0);
    return QColor::fromRgbF(float(Easing::lerp(a.redF(), b.redF(), q)), float(Easing::lerp(a.greenF(), b.greenF(), q)),
        float(Easing::lerp(a.blueF(), b.blueF(), q)), float(Easing::lerp(a.alphaF(), b.alphaF(), q)));
}
} // namespace

SwitchLook SwitchLook::blend(const SwitchLook& from, const SwitchLook& to, double p)
{
    // Whatever isn't blended below, such as the symbol and the overall opacity, takes its final
    // value from the first frame.
    SwitchLook look = to;
    // The progress stays unclamped here, so the thumb's size and position can overshoot with the
    // spring.
    look.thumbDiameter = Easing::lerp(from.thumbDiameter, to.thumbDiameter, p);
    look.thumbOffset = Easing::lerp(from.thumbOffset, to.thumbOffset, p);
    look.haloOpacity = std::clamp(Easing::lerp(from.haloOpacity, to.haloOpacity, p), 0.0, 1.0);
    look.trackFill = mix(from.trackFill, to.trackFill, p);
    look.trackStrokeColor = mix(from.trackStrokeColor, to.trackStrokeColor, p);
    look.haloColor = mix(from.haloColor, to.haloColor, p);
    look.thumbFill = mix(from.thumbFill, to.thumbFill, p);
    return look;
}

double SwitchMotion::progress(double seconds, bool reduceMotion)
{
    return reduceMotion ? Easing::linear(seconds, 0.01) : Easing::spring(seconds, 0.32, 0.68);
}

// The response and damping must match those in progress(), or the animation would end before or
// after its spring settles.
double SwitchMotion::duration(bool reduceMotion)
{
    return reduceMotion ? 0.01 : Easing::springSettleTime(0.32, 0.68);
}
