#pragma once

#include <QList>
#include <QPair>
#include <QRectF>
#include <QString>

// The radio list of languages as rows: which mark each row shows and where it lies in the list's
// scrolling column. The list keeps no state: the caller passes the code chosen now.
struct LanguageChoiceLook {
    using Options = QList<QPair<QString, QString>>; // code, name
    static constexpr double titlePoints = 13;
    static constexpr double titleBottomPadding = 4;
    static constexpr double spacing = 6; // between the title and the list, and between rows
    static constexpr double maximumListHeight = 260;
    static constexpr double namePoints = 13;
    static constexpr double markPoints = 13;
    static constexpr double markNameSpacing = 8;

    struct Row {
        QString code;
        QString name;
        bool selected = false;
        QString mark; // "largecircle.fill.circle" when selected, "circle" otherwise
        QRectF rect; // in the scrolling column
    };

    QList<Row> rows;
    double contentHeight = 0; // the whole column
    double listHeight = 0; // the visible part: the column, at most 260

    // rowHeight: one row's height in the name's font (the widget measures; tests pass numbers).
    [[nodiscard]] static LanguageChoiceLook make(
        const Options& options, const QString& selected, double width, double rowHeight);
    // The code of the row under a point of the column, if any (the gaps between rows belong to none).
    [[nodiscard]] std::optional<QString> codeAt(QPointF point) const;
};
