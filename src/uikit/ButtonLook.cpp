#include "uikit/ButtonLook.h"

QColor dangerRed()
{
    return rgba8(229, 72, 77);
}

ButtonLook ButtonLook::primary(const QVTheme& theme, bool compact, State state)
{
    ButtonLook look;
    look.fontPoints = compact ? 12 : 14;
    look.weight = QFont::DemiBold;
    look.padding = compact ? QMarginsF(12, 5, 12, 5) : QMarginsF(20, 11, 20, 11);
    look.fill = theme.text();
    look.label = theme.background();
    look.opacity = !state.enabled ? 0.45 : state.pressed ? 0.86 : 1.0;
    look.scale = state.pressed ? 0.985 : 1.0;
    look.pressAnimation = 0.15;
    return look;
}

ButtonLook ButtonLook::ghost(const QVTheme& theme, bool compact, bool danger, State state)
{
    ButtonLook look;
    look.fontPoints = compact ? 12 : 14;
    look.weight = QFont::Medium;
    look.padding = compact ? QMarginsF(12, 5, 12, 5) : QMarginsF(18, 10, 18, 10);
    const QColor foreground = danger ? dangerRed() : theme.text();
    look.label = foreground;
    look.fill = state.pressed ? rgba8(foreground.red(), foreground.green(), foreground.blue(), 0.06)
                              : QColor(Qt::transparent);
    look.stroke = danger ? rgba8(229, 72, 77, 0.45) : theme.stroke();
    look.strokeWidth = 1;
    look.opacity = state.enabled ? 1.0 : 0.45;
    look.scale = state.pressed ? 0.985 : 1.0;
    look.pressAnimation = 0.15;
    return look;
}

ButtonLook ButtonLook::soft(const QVTheme& theme, bool danger, State state)
{
    ButtonLook look;
    look.fontPoints = 13;
    look.weight = QFont::Medium;
    look.padding = QMarginsF(18, 9, 18, 9);
    look.radius = 10;
    look.fill = theme.settingsButtonColor();
    look.label = danger ? dangerRed() : theme.text();
    // The style itself never dims a disabled button.
    look.opacity = state.pressed ? 0.8 : 1.0;
    return look;
}

ButtonLook ButtonLook::dark(const QVTheme& theme, State state)
{
    ButtonLook look;
    look.fontPoints = 13;
    look.weight = QFont::DemiBold;
    look.padding = QMarginsF(22, 10, 22, 10);
    look.radius = 10;
    look.fill = theme.text();
    look.label = theme.inverseText();
    look.opacity = !state.enabled ? 0.4 : state.pressed ? 0.86 : 1.0;
    return look;
}

ButtonLook ButtonLook::share(const QVTheme& theme, State state)
{
    ButtonLook look;
    look.fontPoints = 14;
    look.weight = QFont::DemiBold;
    look.padding = QMarginsF(18, 12, 18, 12);
    look.radius = 12;
    look.fill = theme.sunken();
    look.label = theme.text();
    look.opacity = state.enabled ? 1.0 : 0.45;
    return look;
}

ButtonLook ButtonLook::make(Style style, const QVTheme& theme, bool compact, bool danger, State state)
{
    switch (style) {
    case Style::primary:
        return primary(theme, compact, state);
    case Style::ghost:
        return ghost(theme, compact, danger, state);
    case Style::soft:
        return soft(theme, danger, state);
    case Style::dark:
        return dark(theme, state);
    case Style::share:
        return share(theme, state);
    }
    return {};
}
