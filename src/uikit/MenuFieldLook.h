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

    QString label; // the first option equal to the selection; empty when none is
    QColor fill;
    QColor border;
    QColor labelColor;
    QColor chevron;
    QColor check;
    QList<bool> checked; // one per option: equal to the selection

    [[nodiscard]] static MenuFieldLook make(const QVTheme& theme, const Options& options, const QVariant& selection);
};
