/*
 * Lays out the toast from its measured text, and computes its entrance, exit and text change from
 * the time elapsed. Each result depends only on the arguments, so a frame can be drawn for any
 * moment without knowing the one before. The settled flags tell when no further frames are needed.
 */
#include "uikit/ToastLook.h"

#include "uikit/Easing.h"
#include "uikit/KitPaint.h"
#include "uikit/QVTheme.h"

#include <QFontMetricsF>

ToastLook ToastLook::make(QVToastCenter::Kind kind, const QString& text)
{
    ToastLook look;
    look.fill = rgba8(46, 44, 49);
    const bool success = kind == QVToastCenter::Kind::success;
    look.badge = success ? rgba8(91, 174, 110) : rgba8(224, 92, 84);
    look.symbol = success ? QStringLiteral("checkmark") : QStringLiteral("minus");
    look.symbolSize = success ? 13 : 15;
    look.textColor = Qt::white;
    look.font = KitPaint::systemFont(15, QFont::DemiBold);
    look.text = text;
    const QFontMetricsF metrics(look.font);
    const double textWidth = metrics.horizontalAdvance(text);
    // The taller of badge and text sets the height, and the badge is centred in it. With a text
    // 100 wide and no taller than the badge, the toast is 12 + 26 + 12 + 100 + 20 = 170 wide and
    // 11 + 26 + 11 = 48 high.
    const double contentHeight = std::max(badgeSize, metrics.height());
    // Padding: 12 leading, 20 trailing, 11 top and bottom.
    look.size = QSizeF(12 + badgeSize + spacing + textWidth + 20, 11 + contentHeight + 11);
    look.badgeRect = QRectF(12, 11 + (contentHeight - badgeSize) / 2, badgeSize, badgeSize);
    look.textRect = QRectF(12 + badgeSize + spacing, 11, textWidth + 1, contentHeight);
    return look;
}

QRectF ToastLook::frameIn(double hostWidth) const
{
    // A host narrower than the toast gives a negative x, so the toast sticks out equally on both
    // sides.
    return QRectF((hostWidth - size.width()) / 2, topInset, size.width(), size.height());
}

ToastMotion ToastMotion::at(bool visible, std::chrono::milliseconds sinceChange, double height)
{
    const double t = sinceChange.count() / 1000.0;
    ToastMotion motion;
    if (visible) {
        constexpr double response = 0.42;
        constexpr double damping = 0.68;
        const double p = Easing::spring(t, response, damping);
        motion.scale = Easing::lerp(0.92, 1.0, p);
        motion.opacity = std::clamp(p, 0.0, 1.0);
        // At p = 0 a toast 48 high is shifted up by 48 + 16 = 64, just out of the host. When the
        // spring passes 1 the shift turns negative and the toast dips below its resting place;
        // only the opacity is clamped.
        motion.shiftUp = (1 - p) * (height + ToastLook::topInset);
        motion.settled = t >= Easing::springSettleTime(response, damping);
        // Snaps to the exact resting values, dropping what is left of the spring's swing. The exit
        // has no such reset, because the defaults describe a fully visible toast.
        if (motion.settled)
            motion = ToastMotion {};
    } else {
        constexpr double duration = 0.28;
        const double p = Easing::easeIn(t, duration);
        motion.scale = Easing::lerp(1.0, 0.92, p);
        motion.opacity = 1 - p;
        motion.shiftUp = p * (height + ToastLook::topInset);
        motion.settled = t >= duration;
    }
    return motion;
}

// The two opacities add up to 1 throughout the fade.
ToastTextFade ToastTextFade::at(std::chrono::milliseconds sinceTextChange)
{
    ToastTextFade fade;
    const double p = Easing::linear(sinceTextChange.count() / 1000.0, textFade.count() / 1000.0);
    fade.oldOpacity = 1 - p;
    fade.newOpacity = p;
    fade.settled = p >= 1;
    return fade;
}
