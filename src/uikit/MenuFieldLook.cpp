/*
 * Works out the field's label, check marks and colours from the options and the theme, and its two
 * widths from label widths the caller has measured.
 */
#include "uikit/MenuFieldLook.h"

#include <algorithm>

MenuFieldLook MenuFieldLook::make(const QVTheme& theme, const Options& options, const QVariant& selection)
{
    MenuFieldLook look;
    for (const auto& [value, label] : options) {
        const bool equal = value == selection;
        // When several options equal the selection, the first non-null label stays, while each
        // equal row is still checked.
        if (equal && look.label.isNull())
            look.label = label;
        look.checked.append(equal);
    }
    if (look.label.isNull())
        look.label = QStringLiteral("");
    look.fill = theme.isDark() ? rgba8(255, 255, 255, 0.07) : QColor(Qt::white);
    look.border = theme.stroke();
    look.labelColor = theme.text();
    look.chevron = theme.textAt(0.64);
    look.check = theme.accent();
    return look;
}

double MenuFieldLook::listWidth(const QList<double>& labelWidths)
{
    const double widest = labelWidths.isEmpty() ? 0 : *std::max_element(labelWidths.begin(), labelWidths.end());
    return std::max(listMinimumWidth, 2 * listPadding + 2 * rowPadding + widest + checkRoom);
}

double MenuFieldLook::faceWidth(double labelWidth)
{
    // The fixed parts add up to 72, so a label up to 58 wide gets the minimum of 130.
    return std::max(minimumWidth, 14 + labelWidth + 12 + 10 + 12 + 10 + 14);
}
