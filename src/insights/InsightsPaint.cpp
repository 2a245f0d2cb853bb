/*
 * Supplies the fonts, the wash colour, the line symbols and the image blur that the cards draw
 * with. Symbols are stroked in coordinates relative to their centre, and names not drawn here are
 * passed on to KitPaint. The blur goes through a temporary graphics scene and hands back a new
 * image.
 */
#include "insights/InsightsPaint.h"

#include "uikit/DisplayFonts.h"
#include "uikit/KitPaint.h"

#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace InsightsPaint {

QColor accentWash(const QVTheme& theme)
{
    return rgba8(127, 168, 204, theme.isDark() ? 0.20 : 0.16);
}

QFont titleFont()
{
    static const QFont font = KitPaint::systemFont(20, QFont::DemiBold);
    return font;
}

QFont systemSerif(double points)
{
    QFont font = DisplayFonts::titleFont(points, std::nullopt, false);
    font.setWeight(QFont::Medium);
    return font;
}

QFont bigFigureFont()
{
    return withTracking(systemSerif(42), -0.8);
}

// The font is taken by value, so the caller's own font keeps its spacing. The tracking is an
// absolute distance, not a percentage of the glyph width.
QFont withTracking(QFont font, double tracking)
{
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

void symbol(QPainter& painter, const QString& name, QPointF c, double size, const QColor& color)
{
    const double s = size / 2;
    // Maps a square from -1 to 1 onto the symbol's box, y pointing down. At size 20 around (50,
    // 50), p(0.5, 0) is (55, 50).
    auto p = [&](double x, double y) { return QPointF(c.x() + x * s, c.y() + y * s); };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, std::max(1.0, size * 0.1), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    if (name == QStringLiteral("info.circle")) {
        painter.drawEllipse(c, s * 0.9, s * 0.9);
        painter.drawLine(p(0, -0.05), p(0, 0.45));
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(p(0, -0.38), size * 0.07, size * 0.07);
    } else if (name == QStringLiteral("desktopcomputer")) {
        painter.drawRoundedRect(QRectF(p(-0.9, -0.75), p(0.9, 0.35)), s * 0.12, s * 0.12);
        painter.drawLine(p(0, 0.35), p(0, 0.75));
        painter.drawLine(p(-0.4, 0.8), p(0.4, 0.8));
    } else if (name == QStringLiteral("iphone")) {
        painter.drawRoundedRect(QRectF(p(-0.5, -0.9), p(0.5, 0.9)), s * 0.18, s * 0.18);
        painter.drawLine(p(-0.15, -0.68), p(0.15, -0.68));
    } else if (name == QStringLiteral("waveform")) {
        const double heights[] = { 0.3, 0.7, 1.0, 0.55, 0.85, 0.4 };
        for (int i = 0; i < 6; ++i) {
            // Six bars 0.32 apart run from -0.8 to 0.8, symmetric about the centre.
            const double x = -0.8 + i * 0.32;
            painter.drawLine(p(x, -0.8 * heights[i]), p(x, 0.8 * heights[i]));
        }
    } else if (name == QStringLiteral("arrow.uturn.backward")) {
        QPainterPath path(p(0.75, 0.8));
        path.lineTo(p(0.75, -0.05));
        // The quarter turn starts at the arc box's right edge, (0.75, -0.05), exactly where the
        // stem ends, and finishes at its top, (0.2, -0.6). The next line continues from there to
        // the arrow tip.
        path.arcTo(QRectF(p(-0.35, -0.6), p(0.75, 0.5)), 0, 90);
        path.lineTo(p(-0.8, -0.6));
        painter.drawPath(path);
        QPainterPath head(p(-0.45, -0.95));
        head.lineTo(p(-0.8, -0.6));
        head.lineTo(p(-0.45, -0.25));
        painter.drawPath(head);
    } else {
        // Restored before delegating, so the kit gets the caller's painter state and not the pen
        // set above. The return keeps the restore at the end from running a second time.
        painter.restore();
        KitPaint::symbol(painter, name, c, size, color);
        return;
    }
    painter.restore();
}

QImage blurred(const QImage& image, double radius)
{
    if (image.isNull() || radius <= 0)
        return image;
    // Qt's own Gaussian blur, run through a one-item scene.
    QGraphicsScene scene;
    QImage pixels = image;
    pixels.setDevicePixelRatio(1); // the scene works in the image's own pixels
    auto* item = new QGraphicsPixmapItem(QPixmap::fromImage(pixels));
    auto* effect = new QGraphicsBlurEffect;
    // With the pixel ratio set to 1, the radius has to be scaled to device pixels here: 4 at a
    // ratio of 2 gives 16.
    effect->setBlurRadius(radius * image.devicePixelRatio() * 2);
    effect->setBlurHints(QGraphicsBlurEffect::QualityHint);
    item->setGraphicsEffect(effect);
    // The scene now owns the item, and the item owns its effect, so both are freed when the scene
    // goes out of scope.
    scene.addItem(item);
    QImage out(image.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the scene is drawn over what is already there.
    out.fill(Qt::transparent);
    {
        QPainter painter(&out);
        const QRectF whole(0, 0, image.width(), image.height());
        // Source and target are the same rectangle, which keeps the scale at 1 and cuts off blur
        // that spreads past the edges.
        scene.render(&painter, whole, whole);
    }
    out.setDevicePixelRatio(image.devicePixelRatio());
    return out;
}

} // namespace InsightsPaint
