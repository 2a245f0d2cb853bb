/*
 * Holds one content widget in an evenly padded layout and paints a rounded, outlined panel behind
 * it.
 */
#include "uikit/blocks/SectionCard.h"

#include "uikit/KitPaint.h"
#include "uikit/QVTheme.h"

#include <QPainter>
#include <QVBoxLayout>

SectionCard::SectionCard(QWidget* content, int padding, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->addWidget(content);
}

void SectionCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QVTheme theme(QVTheme::schemeOf(this));
    // The half-point inset keeps the whole 1-wide outline inside the widget, which would otherwise
    // clip its outer half.
    KitPaint::fillAndStroke(painter, KitPaint::rounded(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius),
        KitPaint::withOpacity(theme.windowBackground(), 0.6), theme.divider(), 1);
}
