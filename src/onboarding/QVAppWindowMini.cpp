/*
 * Draws a small schematic application window. shapes turns a theme and a size into a flat list of
 * rectangles with colours, and paint draws that list in order, so a later shape covers an earlier
 * one. paintEvent joins the two, straight onto the widget or, when the clip radius property is
 * above 0, through a transparent image whose corners are erased. Most measures are multiples of u,
 * a hundredth of the width; the height only affects the window, the pane, the cards and the list.
 */
#include "onboarding/QVAppWindowMini.h"

#include "uikit/KitPaint.h"

#include <QImage>
#include <QPainter>
#include <QVariant>

#include <algorithm>
#include <array>

namespace {
// Bar lengths in units of u. The length of each array also sets how many entries or rows are
// drawn.
constexpr std::array<double, 6> entryWidths { 10, 8, 11, 7, 9, 8 };
constexpr std::array<double, 4> rowWidths { 30, 24, 34, 20 };

QColor buttonColor(int index)
{
    static const std::array<QColor, 3> colors { QColor(0xFF, 0x5F, 0x57), QColor(0xFE, 0xBC, 0x2E),
        QColor(0x28, 0xC8, 0x40) };
    return colors[size_t(index)];
}

QString numbered(const char* prefix, int n, const char* suffix = "")
{
    return QString::fromLatin1(prefix) + QString::number(n) + QString::fromLatin1(suffix);
}
} // namespace

QVAppWindowMini::QVAppWindowMini(const QVTheme& t, QWidget* parent)
    : QWidget(parent)
    , m_theme(t)
{
}

QList<QVAppWindowMini::Shape> QVAppWindowMini::shapes(const QVTheme& t, QSizeF size)
{
    const double w = size.width();
    const double h = size.height();
    // At the hinted size of 240 by 156, u is 2.4 and the sidebar below is 62.4 wide.
    const double u = w / 100;
    const QColor ink = t.text();
    QList<Shape> out;
    // The radius of -1 is what paint recognises as a capsule.
    const auto capsule = [&](const QString& role, double x, double y, double cw, double ch, const QColor& fill) {
        out.append({ role, QRectF(x, y, cw, ch), -1, fill });
    };
    out.append({ QStringLiteral("window"), QRectF(0, 0, w, h), 0, t.windowBackground() });

    // Sidebar: a leading column inside 2u at the sides and 2.4u at the top.
    const double sidebar = 0.26 * w;
    const double left = 2 * u;
    double y = 2.4 * u;
    for (int i = 0; i < 3; ++i)
        out.append({ numbered("button-", i), QRectF(left + i * 3.0 * u, y, 1.9 * u, 1.9 * u), 0, buttonColor(i),
            Qt::transparent, 0, true });
    // The buttons' height and two gaps of 1.6u take y from 2.4u to 7.5u, the top of the logo.
    y += 1.9 * u + 1.6 * u + 1.6 * u;
    // Half of the mark's 3.4u: the word and the pill, of different heights, are both centred on
    // this line.
    const double logoMid = y + 1.7 * u;
    out.append({ QStringLiteral("logo-mark"), QRectF(left, y, 3.4 * u, 3.4 * u), 0.8 * u, ink });
    capsule(QStringLiteral("logo-word"), left + 4.6 * u, logoMid - 0.8 * u, 7 * u, 1.6 * u,
        KitPaint::withOpacity(ink, 0.85));
    capsule(QStringLiteral("logo-pill"), left + 12.8 * u, logoMid - 1.1 * u, 4 * u, 2.2 * u, QColor(241, 219, 252));
    y += 3.4 * u + 1.4 * u + 1.6 * u;
    for (int n = 0; n < int(entryWidths.size()); ++n) {
        // The entry fills the column (its row ends in a flexible space); entry 0 reads as selected.
        const QRectF entry(left, y, sidebar - 4 * u, 2 * u + 2.2 * u);
        const bool first = n == 0;
        out.append({ numbered("entry-", n), entry, 1.4 * u, first ? t.surface() : QColor(Qt::transparent),
            first ? t.divider() : QColor(Qt::transparent), first ? 0.5 : 0 });
        out.append(
            { numbered("entry-", n, "-icon"), QRectF(entry.left() + 1.4 * u, entry.top() + 1.1 * u, 2 * u, 2 * u),
                0.5 * u, KitPaint::withOpacity(ink, 0.75) });
        capsule(numbered("entry-", n, "-bar"), entry.left() + 1.4 * u + 3.2 * u, entry.center().y() - 0.65 * u,
            entryWidths[size_t(n)] * u, 1.3 * u, KitPaint::withOpacity(ink, 0.55));
        // Each entry is 4.2u high, so the step is 5.8u: the first starts at 13.9u and the sixth
        // ends at 47.1u. The height of the picture plays no part, so in a very flat one the
        // entries run past the bottom.
        y = entry.bottom() + 1.6 * u;
    }

    // Content pane: meets the sidebar, 1.8u from the top and 2u from the trailing and bottom edges.
    const QRectF pane(sidebar, 1.8 * u, w - sidebar - 2 * u, h - 1.8 * u - 2 * u);
    out.append({ QStringLiteral("pane"), pane, 2.4 * u, t.surface(), t.divider(), 0.5 });
    const double inner = 2.6 * u;
    const double x = pane.left() + inner;
    const double innerWidth = pane.width() - 2 * inner;
    y = pane.top() + inner;
    capsule(QStringLiteral("title"), x, y, 22 * u, 3 * u, ink);
    y += 3 * u + 2.2 * u;
    // Three cards with two gaps of 2u between them. The pane is 72u wide and 66.8u inside its
    // margins, which leaves about 20.9u a card.
    const double cardWidth = (innerWidth - 2 * 2 * u) / 3;
    const double cardHeight = 0.17 * h;
    for (int i = 0; i < 3; ++i) {
        const QRectF card(x + i * (cardWidth + 2 * u), y, cardWidth, cardHeight);
        out.append({ numbered("card-", i), card, 1.6 * u, i == 0 ? t.lilacWash() : t.windowBackground() });
        capsule(numbered("card-", i, "-label"), card.left() + 1.6 * u, card.top() + 1.6 * u, 6 * u, 1.1 * u,
            KitPaint::withOpacity(ink, 0.4));
        capsule(numbered("card-", i, "-value"), card.left() + 1.6 * u, card.top() + 1.6 * u + 1.1 * u + u, 9 * u,
            2.2 * u, ink);
    }
    y += cardHeight + 2.2 * u;
    // In a flat picture the cards may already reach below the pane's inner edge; the list then
    // gets height 0 instead of a negative one.
    const QRectF list(x, y, innerWidth, std::max(0.0, pane.bottom() - inner - y));
    out.append({ QStringLiteral("list"), list, 1.6 * u, t.windowBackground() });
    double rowY = list.top() + 2 * u;
    for (int j = 0; j < int(rowWidths.size()); ++j) {
        // Half of the bar's 1.3u, so that the label, only 1.1u high, sits on the same middle line.
        const double mid = rowY + 0.65 * u;
        capsule(numbered("row-", j, "-label"), list.left() + 2 * u, mid - 0.55 * u, 5 * u, 1.1 * u,
            KitPaint::withOpacity(ink, 0.4));
        capsule(numbered("row-", j, "-bar"), list.left() + 2 * u + 6.6 * u, mid - 0.65 * u, rowWidths[size_t(j)] * u,
            1.3 * u, KitPaint::withOpacity(ink, 0.7));
        rowY += 1.3 * u + 1.8 * u;
    }
    return out;
}

void QVAppWindowMini::paint(QPainter& painter, const QList<Shape>& shapes)
{
    painter.setRenderHint(QPainter::Antialiasing);
    for (const Shape& shape : shapes) {
        QPainterPath path;
        // The ellipse flag is tested first because the window buttons carry radius 0 and would
        // otherwise come out as squares.
        if (shape.ellipse)
            path.addEllipse(shape.rect);
        else if (shape.radius < 0)
            path = KitPaint::capsule(shape.rect);
        else
            path = KitPaint::rounded(shape.rect, shape.radius);
        // A shape with neither a visible stroke nor a visible fill is skipped: entries 1 to 5 have
        // both transparent, so only their icon and bar appear.
        if (shape.strokeWidth > 0 && shape.stroke.alpha() > 0)
            KitPaint::fillAndStroke(painter, path, shape.fill, shape.stroke, shape.strokeWidth);
        else if (shape.fill.alpha() > 0)
            painter.fillPath(path, shape.fill);
    }
}

void QVAppWindowMini::paintEvent(QPaintEvent*)
{
    // Without the property the variant is invalid and converts to 0, which takes the direct path.
    const double radius = property(clipRadiusProperty).toDouble();
    QPainter painter(this);
    if (radius <= 0) {
        painter.setClipRect(rect());
        paint(painter, shapes(m_theme, size()));
        return;
    }
    // Drawn apart and cut to the rounded shape with smooth edges (a clip path would leave them jagged).
    const double ratio = devicePixelRatioF();
    // The image is sized in device pixels, 480 by 312 for a 240 by 156 widget at ratio 2; setting
    // the ratio on it lets the same shapes be drawn in widget coordinates.
    QImage image(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // A new QImage holds undefined pixels, so it must be cleared before anything is drawn over it.
    image.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the image is drawn onto the widget.
        QPainter picture(&image);
        paint(picture, shapes(m_theme, size()));
        picture.setRenderHint(QPainter::Antialiasing);
        // A fill composes only where it paints: the corners outside the shape are cleared.
        QPainterPath corners;
        // One unit larger on every side, so the smoothing of the outer border falls outside the
        // picture and only the rounded edge shows it.
        corners.addRect(QRectF(rect()).adjusted(-1, -1, 1, 1));
        picture.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        // In this mode only the alpha of the fill counts: opaque black erases fully, and an edge
        // pixel half covered by the path loses half of its opacity.
        picture.fillPath(corners.subtracted(KitPaint::rounded(QRectF(rect()), radius)), Qt::black);
    }
    painter.drawImage(0, 0, image);
}
