/*
 * Maps the dictation switch to the pill's texts and colours in one pass. The result is a plain
 * snapshot in the current language and the given theme, so it has to be made again when the
 * switch, the theme or the language changes.
 */
#include "mainwindow/DictationToggleLook.h"

#include "core/Localization.h"
#include "uikit/KitPaint.h"

DictationToggleLook DictationToggleLook::make(const QVTheme& theme, bool on)
{
    DictationToggleLook look;
    look.label = on ? translate(QStringLiteral("Attivo"), QStringLiteral("Active"))
                    : translate(QStringLiteral("In pausa"), QStringLiteral("Paused"));
    look.labelColor = on ? theme.success() : theme.textAt(0.40);
    look.fill = on ? KitPaint::withOpacity(theme.success(), 0.12) : theme.divider();
    // The label names the present state; the tooltip adds what a click will do, which is the
    // opposite state.
    look.tooltip = on ? translate(QStringLiteral("Quenvale è attivo — clicca per mettere in pausa la dettatura"),
                       QStringLiteral("Quenvale is active — click to pause dictation"))
                      : translate(QStringLiteral("Quenvale è in pausa — clicca per riattivare la dettatura"),
                          QStringLiteral("Quenvale is paused — click to resume dictation"));
    // The accessible name stays the same in both states; only the accessible value changes with
    // the switch.
    look.accessibleName = translate(QStringLiteral("Dettatura"), QStringLiteral("Dictation"));
    look.accessibleValue = on ? translate(QStringLiteral("attiva"), QStringLiteral("active"))
                              : translate(QStringLiteral("in pausa"), QStringLiteral("paused"));
    look.toast = on ? translate(QStringLiteral("Quenvale è attivo"), QStringLiteral("Quenvale is on"))
                    : translate(QStringLiteral("Quenvale è in pausa"), QStringLiteral("Quenvale is off"));
    return look;
}
