/*
 * Paints the SVG mark with the wordmark beside it, every measure derived from m_size. sizeHint and
 * paintEvent use the same factors and font, so the text fits the hinted size; in a right-to-left
 * layout the mark moves to the right edge. All logos share one SVG renderer.
 */
#include "uikit/QVBrandLogo.h"

#include "platform/AppPaths.h"

#include <QDir>
#include <QFontMetricsF>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace {
const QString wordmark = QStringLiteral("Quenvale");

QSvgRenderer& markRenderer()
{
    // One parse per process; a missing file leaves an invalid renderer and the wordmark alone.
    static QSvgRenderer renderer(QDir(resourcesDirectory()).filePath(QStringLiteral("icons/quenvale.svg")));
    return renderer;
}
} // namespace

QVBrandLogo::QVBrandLogo(double size, Dark dark, QWidget* parent)
    : QWidget(parent)
    , m_size(size)
    , m_dark(std::move(dark))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QColor QVBrandLogo::wordmarkColor(bool dark)
{
    return dark ? QColor::fromRgbF(0.078f, 0.082f, 0.086f) : QColor::fromRgbF(0.914f, 0.914f, 0.925f);
}

QFont QVBrandLogo::wordmarkFont() const
{
    QFont font(QStringLiteral("serif"));
    font.setStyleHint(QFont::Serif);
    // A font's pixel size must be above 0, hence the floor of 1 for tiny logos; a size of 20 gives
    // 18.4, rounded to 18.
    font.setPixelSize(std::max(1, int(std::lround(0.92 * m_size))));
    font.setWeight(QFont::DemiBold);
    return font;
}

QSize QVBrandLogo::sizeHint() const
{
    const QFontMetricsF metrics(wordmarkFont());
    const double mark = 1.15 * m_size;
    const double width = mark + 0.24 * m_size + metrics.horizontalAdvance(wordmark);
    return QSize(int(std::ceil(width)), int(std::ceil(std::max(mark, metrics.height()))));
}

void QVBrandLogo::paintEvent(QPaintEvent*)
{
    const QVTheme theme(QVTheme::schemeOf(this));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double mark = 1.15 * m_size;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF markBox(rtl ? width() - mark : 0, (height() - mark) / 2, mark, mark);
    // Without a valid mark its place stays empty: the wordmark keeps its offset, 27.8 for a size
    // of 20.
    if (markRenderer().isValid())
        markRenderer().render(&painter, markBox);
    painter.setFont(wordmarkFont());
    // With no m_dark function the ink is dark exactly when the theme is not.
    painter.setPen(wordmarkColor(m_dark ? m_dark(theme) : !theme.isDark()));
    const double gap = mark + 0.24 * m_size;
    const QRectF text = rtl ? QRectF(0, 0, width() - gap, height()) : QRectF(gap, 0, width() - gap, height());
    painter.drawText(text, (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, wordmark);
}
