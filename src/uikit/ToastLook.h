#pragma once

#include "uikit/QVToastCenter.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

#include <chrono>

// What the toast draws for a kind and a text, in its own coordinates (origin at its top left).
struct ToastLook {
    static constexpr double badgeSize = 26;
    static constexpr double spacing = 12;
    static constexpr double topInset = 16; // from the host's top edge
    static constexpr double shadowBlur = 18;
    static constexpr double shadowY = 8;

    QColor fill; // the capsule, the same in both schemes
    QColor badge;
    QString symbol;
    double symbolSize = 13;
    QColor textColor;
    QFont font;
    QString text;
    QSizeF size;
    QRectF badgeRect;
    QRectF textRect;

    [[nodiscard]] static ToastLook make(QVToastCenter::Kind kind, const QString& text);
    // The toast's frame in a host of that width: top centre, 16 below the top edge.
    [[nodiscard]] QRectF frameIn(double hostWidth) const;
};

// Where the toast is in its entrance or exit at a moment: scale about its top centre, opacity and
// a shift up from its resting place.
struct ToastMotion {
    double scale = 1;
    double opacity = 1;
    double shiftUp = 0;
    bool settled = true;

    // visible: the centre's state; sinceChange: time since it last changed; height: the toast's.
    [[nodiscard]] static ToastMotion at(bool visible, std::chrono::milliseconds sinceChange, double height);
};

// The cross-fade of a showing toast whose text was replaced: the old text fades out while the new
// one fades in, over textFade.
struct ToastTextFade {
    static constexpr std::chrono::milliseconds textFade { 200 };
    double oldOpacity = 0;
    double newOpacity = 1;
    bool settled = true;

    [[nodiscard]] static ToastTextFade at(std::chrono::milliseconds sinceTextChange);
};
