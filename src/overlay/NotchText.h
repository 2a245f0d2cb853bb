#pragma once

#include <QColor>
#include <QFont>
#include <QSizeF>
#include <QString>

// A text shown below the notch: the words with their font and colour.
struct NotchText {
    QString text;
    QFont font;
    QColor color = Qt::white;
    [[nodiscard]] QSizeF size() const;
    bool operator==(const NotchText&) const = default;
};
