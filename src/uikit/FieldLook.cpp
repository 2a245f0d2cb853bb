/*
 * Chooses a text field's font size, padding, corner radius and border for its kind, starting from
 * the struct's defaults and taking the colours from the theme.
 */
#include "uikit/FieldLook.h"

FieldLook FieldLook::make(Kind kind, const QVTheme& theme, bool focused)
{
    FieldLook look;
    switch (kind) {
    case Kind::card:
        look.fontPoints = 13;
        look.padding = QMarginsF(10, 8, 10, 8);
        look.radius = 12;
        look.fill = theme.background();
        look.border = theme.stroke();
        break;
    case Kind::panel:
        look.fontPoints = 13;
        look.padding = QMarginsF(12, 9, 12, 9);
        look.radius = 10;
        look.fill = theme.settingsCardColor();
        look.border = theme.divider();
        break;
    case Kind::modal:
        look.fontPoints = 13.5;
        look.padding = QMarginsF(14, 11, 14, 11);
        look.radius = 10;
        look.fill = theme.settingsCardColor();
        // Only the modal kind reacts to focus; the others ignore the argument and keep the default
        // border width of 1.
        look.border = focused ? theme.accent() : theme.stroke();
        look.borderWidth = focused ? 1.6 : 1;
        break;
    }
    return look;
}
