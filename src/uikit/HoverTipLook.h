#pragma once

#include "uikit/QVTheme.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

// The hover tip's highlight and label, in the coordinates of the content it belongs to.
struct HoverTipLook {
    static constexpr double tipHeight = 26;
    static constexpr double tipPadding = 10;
    static constexpr double tipRadius = 8;
    static constexpr double lift = 32; // the tip's top edge above the content's top edge

    QColor highlight; // behind the content
    QColor tipFill;
    QColor tipText;
    QFont font;
    QRectF tipRect; // relative to the content's top left

    [[nodiscard]] static HoverTipLook make(const QVTheme& theme, const QString& text, QSizeF contentSize);
};

// The faint fill behind a hovered icon button or an open menu button.
[[nodiscard]] QColor hoverHighlight(const QVTheme& theme);
