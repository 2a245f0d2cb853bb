#pragma once

#include "uikit/QVTheme.h"

#include <QColor>
#include <QMarginsF>

// The frame of a kit text field: the plain field of cards, the settings field and the modal field.
struct FieldLook {
    enum class Kind { card, panel, modal };

    double fontPoints = 13;
    QMarginsF padding;
    double radius = 12;
    QColor fill;
    QColor border;
    double borderWidth = 1;

    [[nodiscard]] static FieldLook make(Kind kind, const QVTheme& theme, bool focused);
};
