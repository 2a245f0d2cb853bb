/*
 * Describes a notch on the first screen of the list from a text value: "1" gives 185x32, "200x38"
 * gives that size, and an empty, "0", malformed or oversized value returns the list unchanged.
 */
#include "overlay/notch/NotchScreenSwitch.h"

#include <QRegularExpression>

namespace NotchScreenSwitch {

std::vector<NotchScreen> apply(std::vector<NotchScreen> screens, const QString& value)
{
    const QString text = value.trimmed();
    if (screens.empty() || text.isEmpty() || text == QLatin1String("0"))
        return screens;
    double width = 185, height = 32;
    if (text != QLatin1String("1")) {
        static const QRegularExpression size(QStringLiteral("^(\\d+(?:\\.\\d+)?)[xX](\\d+(?:\\.\\d+)?)$"));
        const auto match = size.match(text);
        if (!match.hasMatch())
            return screens;
        width = match.captured(1).toDouble();
        height = match.captured(2).toDouble();
    }
    NotchScreen& first = screens.front();
    if (!(width > 1 && width < first.frame.width() && height > 0 && height < first.frame.height()))
        return screens;
    first.topInset = height;
    // The right strip takes what is left, so strips and notch add up to the frame: 1512 - 185
    // leaves 663.5 on either side.
    first.auxLeftWidth = (first.frame.width() - width) / 2;
    first.auxRightWidth = first.frame.width() - width - *first.auxLeftWidth;
    return screens;
}

} // namespace NotchScreenSwitch
