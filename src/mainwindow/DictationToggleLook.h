#pragma once

#include "uikit/QVTheme.h"

#include <QColor>
#include <QString>

// What the top bar's dictation pill shows for the global setting: texts, colours and its numbers.
struct DictationToggleLook {
    static constexpr double paddingX = 10;
    static constexpr double paddingY = 5;
    static constexpr double spacing = 8;
    static constexpr double labelPoints = 12;

    QString label;
    QColor labelColor;
    QColor fill;
    QString tooltip;
    QString accessibleName;
    QString accessibleValue;
    // The toast the pill's own action raises.
    QString toast;

    [[nodiscard]] static DictationToggleLook make(const QVTheme& theme, bool on);
};
