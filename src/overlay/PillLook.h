#pragma once

#include "overlay/CaretIndicatorPhase.h"

#include <QColor>
#include <QFont>
#include <QLineF>
#include <QList>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

// What the dictating pill draws, computed from values; the widget only paints it. View coordinates
// (y down) of a horizontal pill; the side edges rotate the whole drawing.
namespace PillLook {

struct Bar {
    QRectF rect;
    double radius = 0;
};

struct PhaseLine {
    QList<Bar> bars;
    QString text; // empty when it does not fit
    QFont font;
    QRectF textRect;
};

struct Render {
    QRectF capsule;
    double capsuleRadius = 0;
    QColor fill;
    QColor ink; // bars
    QList<Bar> bars; // the waveform, or the four phase bars
    QString text;
    QFont font;
    QRectF textRect;
    QColor textColor;
    // The failed dictation's cross: its strokes (each from the first point to the second), colour and width.
    QList<QLineF> mark;
    QColor markColor;
    double markWidth = 0;
};

struct Input {
    QSizeF size;
    double level = 0; // smoothed
    bool busy = false;
    std::optional<CaretIndicatorPhase> phase;
    std::optional<int> words; // used in the writing phase only
    double waveSeconds = 0; // since the pill started
    double phaseSeconds = 0; // since the phase began
    QColor ink;
    bool failed = false; // the dictation failed: a cross instead of the waveform
};

// Fast attack (half the gap per frame), slow release (a tenth per frame).
[[nodiscard]] double smoothLevel(double smoothed, double level);
// Thirteen bars centred in the rectangle; bar i is max(w, (height/2)·Hᵢ·factor(i)).
[[nodiscard]] QList<Bar> waveBars(const QRectF& rect, const std::function<double(int)>& factor);
// The phase label beside four bars, centred in rect. level: the breathing source of the listening
// bars (the pill's level; the bar passes none and its bars wave as in writing).
[[nodiscard]] PhaseLine phaseLine(const QRectF& rect, CaretIndicatorPhase phase, std::optional<int> words,
    double seconds, std::optional<double> level);
[[nodiscard]] QString phaseLabel(CaretIndicatorPhase phase);
[[nodiscard]] QFont phaseFont(double k);
[[nodiscard]] QColor phaseTextColor();
[[nodiscard]] Render describe(const Input& input);

} // namespace PillLook
