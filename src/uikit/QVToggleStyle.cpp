/*
 * Translates a toggle's style into the options for its switch.
 */
#include "uikit/QVToggleStyle.h"

QVM3Switch::Options QVToggleStyle::switchOptions() const
{
    QVM3Switch::Options options;
    options.size = size;
    options.showsIcons = showsIcons;
    options.tint = tint;
    return options;
}
