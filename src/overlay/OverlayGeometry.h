#pragma once

#include "overlay/QVScreenBox.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>

class UserDefaults;

// The bar home's geometry, pure, in the y-up screen space (points, origin at the main screen's
// bottom-left corner). Edges are "top", "bottom", "left", "right"; anything else counts as "bottom".
namespace OverlayGeometry {

struct BarMetrics {
    double scale = 1; // overlayScale
    double length = 44; // restingBarLength
    double thickness = 8; // restingBarThickness
    [[nodiscard]] static BarMetrics current(const UserDefaults& defaults);
};

[[nodiscard]] QString normalizedEdge(const QString& edge);
[[nodiscard]] bool isSideEdge(const QString& edge);
// Centre of the bar's target shape of height h at the edge.
[[nodiscard]] QPointF restingAnchorPoint(const QString& edge, const QVScreenBox& screen, double h, double scale);
// The bar's size at morph value t toward the target shape (w, h), unscaled target.
[[nodiscard]] QSizeF morphSize(const QString& edge, double t, double w, double h, const BarMetrics& metrics);
// The resting panel's frame: the bar plus 4 pt of room on every side, placed at the anchor.
[[nodiscard]] QRectF restingPanelFrame(
    const QString& edge, const QVScreenBox& screen, double eased, QSizeF target, const BarMetrics& metrics);
// The pill panel's size and frame.
[[nodiscard]] QSizeF pillPanelSize(const QString& edge, double scale);
[[nodiscard]] QRectF pillPanelFrame(const QString& edge, const QVScreenBox& screen, double scale);
// The bar's resting rectangle (with its 4 pt of room) inside a panel frame.
[[nodiscard]] QRectF restingBarRect(const QString& edge, const QRectF& panel, const BarMetrics& metrics);
// The screen under a point (its frame containing it, min edges inside, max edges outside), else the first.
[[nodiscard]] std::optional<qsizetype> screenIndexAt(const QList<QVScreenBox>& screens, QPointF point);
// The edges a dragged bar can land on, each with a drop target: the top edge has none.
[[nodiscard]] const QStringList& dropEdges();
// The drop edge of the screen under the point nearest to it; ties go right, left, bottom. Only edges
// with a target count, so the bar never snaps where the veils showed no opening.
[[nodiscard]] QString nearestEdge(const QList<QVScreenBox>& screens, QPointF point);
// The card's final frame in bar home, beside the bar (or low centre without a bar).
[[nodiscard]] QRectF barHomeCardFrame(const std::optional<QRectF>& barPanel, const QRectF& visible, QSizeF size);
// The rectangle a card grows from without a bar: a 40 × 6 stub at the bottom centre of r.
[[nodiscard]] QRectF cardStub(const QRectF& r);

} // namespace OverlayGeometry
