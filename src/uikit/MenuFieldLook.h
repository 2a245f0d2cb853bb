#pragma once

#include "uikit/QVTheme.h"

#include <QColor>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

// The drop-down field of settings: its face and the rows of its open list.
struct MenuFieldLook {
    using Options = QList<QPair<QVariant, QString>>;
    static constexpr double minimumWidth = 130;
    static constexpr double radius = 10;
    static constexpr double listMinimumWidth = 200;
    static constexpr double listPadding = 6;
    static constexpr double rowPadding = 10; // left and right of a row
    static constexpr double checkRoom = 12 + 8; // the 11-point check and the least space before it

    QString label; // the first option equal to the selection; empty when none is
    QColor fill;
    QColor border;
    QColor labelColor;
    QColor chevron;
    QColor check;
    QList<bool> checked; // one per option: equal to the selection

    [[nodiscard]] static MenuFieldLook make(const QVTheme& theme, const Options& options, const QVariant& selection);
    // The closed field's width for its label's width: padding 14, the label, spacing 12, a spacer of
    // at least 10, spacing 12, the 10-point chevron, padding 14; at least 130.
    [[nodiscard]] static double faceWidth(double labelWidth);
    // The open list's width for its labels' widths: the widest row with its padding and check, and at
    // least 200.
    [[nodiscard]] static double listWidth(const QList<double>& labelWidths);
};
