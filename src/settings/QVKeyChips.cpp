/*
 * Lays out and paints a row of key caps sized to their text. One layout function gives the
 * rectangles to both the size hint and the painting, so the two agree as long as they use the same
 * font. The size policy is fixed, so a layout gives the widget the size its hint asks for.
 */
#include "settings/QVKeyChips.h"

#include "uikit/KitPaint.h"
#include "uikit/QVTheme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {
constexpr double rowPadH = 10;
constexpr double rowPadV = 7;
constexpr double chipPadH = 8;
constexpr double chipPadV = 4;
constexpr double chipSpacing = 6;
constexpr double minRowWidth = 150;

QFont chipFont()
{
    return KitPaint::systemFont(12, QFont::DemiBold);
}
} // namespace

QVKeyChips::QVKeyChips(const QStringList& tokens, QWidget* parent)
    : QWidget(parent)
    , m_tokens(tokens)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void QVKeyChips::setTokens(const QStringList& tokens)
{
    m_tokens = tokens;
    // New tokens can change the width, so the parent layout must ask for the hint again; a repaint
    // alone would keep the old size.
    updateGeometry();
    update();
}

QList<QRectF> QVKeyChips::chipRects() const
{
    const QFontMetricsF metrics(chipFont());
    const double chipHeight = metrics.height() + 2 * chipPadV;
    QList<QRectF> rects;
    double x = rowPadH;
    for (const QString& token : m_tokens) {
        // For text widths 20 and 30 the first chip starts at 10 and is 36 wide; the second starts
        // at 10 + 36 + 6 = 52 and ends at 98.
        const double w = metrics.horizontalAdvance(token) + 2 * chipPadH;
        rects.append(QRectF(x, rowPadV, w, chipHeight));
        x += w + chipSpacing;
    }
    return rects;
}

QSize QVKeyChips::sizeHint() const
{
    const QFontMetricsF metrics(chipFont());
    const auto rects = chipRects();
    // The last right edge includes the left padding, which is taken off before both paddings are
    // added: 98 gives 88, then 108, raised to the minimum of 150.
    const double content = rects.isEmpty() ? 0 : rects.last().right() - rowPadH;
    const double w = std::max(minRowWidth, content + 2 * rowPadH);
    const double h = metrics.height() + 2 * chipPadV + 2 * rowPadV;
    return { int(std::ceil(w)), int(std::ceil(h)) };
}

void QVKeyChips::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QVTheme theme(QVTheme::schemeOf(this));
    // Half a unit inward, so the one-wide border is not cut off at the widget's edge.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    KitPaint::fillAndStroke(p, KitPaint::rounded(frame, 10),
        theme.pick(rgba8(255, 255, 255, 0.07), rgba8(255, 255, 255)), theme.stroke(), 1);
    p.setFont(chipFont());
    const auto rects = chipRects();
    for (int i = 0; i < rects.size(); ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(theme.pick(rgba8(255, 255, 255, 0.10), rgba8(237, 231, 218)));
        p.drawPath(KitPaint::rounded(rects[i], 6));
        p.setPen(theme.text());
        p.drawText(rects[i], Qt::AlignCenter, m_tokens[i]);
    }
}
