/*
 * Shows an icon, or a kit symbol in its place, centred in a square. The icon is looked up once, in
 * the constructor, and whether m_icon holds a value decides what paintEvent draws.
 */
#include "uikit/QVHeroImage.h"

#include "uikit/KitPaint.h"
#include "uikit/QVTheme.h"
#include "uikit/ResourceBundle.h"

#include <QPainter>

#include <cmath>

QVHeroImage::QVHeroImage(const QString& asset, int pixels, double size, const QString& fallbackSymbol,
    std::optional<QColor> fallbackColor, QWidget* parent)
    : QWidget(parent)
    , m_icon(ResourceBundle::shared().bundleIcon(asset, { pixels }, size))
    , m_size(size)
    , m_fallbackSymbol(fallbackSymbol)
    , m_fallbackColor(fallbackColor)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize QVHeroImage::sizeHint() const
{
    // Rounded up so that a fractional size is not cut: 47.5 asks for 48.
    const int side = int(std::ceil(m_size));
    return QSize(side, side);
}

void QVHeroImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF square(QRectF(rect()).center() - QPointF(m_size / 2, m_size / 2), QSizeF(m_size, m_size));
    if (m_icon) {
        m_icon->paint(&painter, square.toRect());
        return;
    }
    // Without a given colour the theme's text colour is read at each paint, so the symbol follows
    // the scheme.
    const QColor color = m_fallbackColor.value_or(QVTheme(QVTheme::schemeOf(this)).text());
    KitPaint::symbol(painter, m_fallbackSymbol, square.center(), 0.8 * m_size, color, 0.5);
}
