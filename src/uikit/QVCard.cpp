/*
 * Frames a content widget with padding, a filled surface and an outline; the shadow is a graphics
 * effect on the whole widget, coloured at each paint so that it follows the scheme.
 */
#include "uikit/QVCard.h"

#include "uikit/KitPaint.h"
#include "uikit/QVTheme.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QVBoxLayout>

QColor cardShadowColor(const QVTheme& theme)
{
    return rgba8(56, 50, 43, theme.isDark() ? 0.35 : 0.10);
}

QVCard::QVCard(QWidget* content, double radius, double padding, QWidget* parent)
    : QWidget(parent)
    , m_radius(radius)
    , m_padding(padding)
    , m_shadow(new QGraphicsDropShadowEffect(this))
{
    auto* layout = new QVBoxLayout(this);
    // Layout margins are whole numbers, so 20.5 becomes 20 here while padding() still returns
    // 20.5.
    const int p = int(padding);
    layout->setContentsMargins(p, p, p, p);
    layout->setSpacing(0);
    // A null content leaves an empty card.
    if (content)
        layout->addWidget(content);
    m_shadow->setBlurRadius(18);
    m_shadow->setOffset(0, 10);
    setGraphicsEffect(m_shadow);
}

void QVCard::paintEvent(QPaintEvent*)
{
    const QVTheme theme(QVTheme::schemeOf(this));
    m_shadow->setColor(cardShadowColor(theme));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    KitPaint::fillAndStroke(painter, KitPaint::rounded(box, m_radius), theme.surface(), theme.divider(), 1);
}
