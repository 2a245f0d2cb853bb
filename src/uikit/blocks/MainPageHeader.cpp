/*
 * Lays out a page title, an optional tag and an optional trailing control in one row, and paints
 * the tag. The title's text is kept by its KitText alone, which title() reads and setTitle()
 * writes. The tag is decided at construction and does not change with the title.
 */
#include "uikit/blocks/MainPageHeader.h"

#include "uikit/DisplayFonts.h"
#include "uikit/KitPaint.h"
#include "uikit/KitText.h"
#include "uikit/QVTheme.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

MainPageHeader::MainPageHeader(const QString& title, bool beta, QWidget* trailing, QWidget* parent)
    : QWidget(parent)
    , m_title(new KitText(title, displayTitleFont(titlePoints), [](const QVTheme& t) { return t.text(); }))
    , m_beta(beta)
{
    DisplayFonts::registerDisplayFonts();
    m_title->setLetterSpacing(titleTracking);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* titleBlock = new QHBoxLayout;
    titleBlock->setSpacing(10);
    titleBlock->addWidget(m_title, 0, Qt::AlignVCenter);
    if (beta)
        titleBlock->addWidget(new BetaTag, 0, Qt::AlignVCenter);
    // The title and the tag have no parent until now; adding their layout to the row makes them
    // children of the header.
    row->addLayout(titleBlock);
    // Takes up the free width, which pushes the trailing control to the far end.
    row->addStretch(1);
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignVCenter);
}

void MainPageHeader::setTitle(const QString& title)
{
    m_title->setText(title);
}

QString MainPageHeader::title() const
{
    return m_title->text();
}

namespace {
QFont headerBetaFont()
{
    return KitPaint::systemFont(11, QFont::DemiBold);
}
} // namespace

BetaTag::BetaTag(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize BetaTag::sizeHint() const
{
    // Must be the font paintEvent() draws with, or the capsule no longer fits its word. An advance
    // of 23.3 gives 37.3, so 38, about 7 of room at each side.
    const QFontMetricsF metrics(headerBetaFont());
    return QSize(
        int(std::ceil(metrics.horizontalAdvance(QStringLiteral("Beta")) + 14)), int(std::ceil(metrics.height() + 4)));
}

void BetaTag::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(rgba8(241, 219, 252));
    painter.drawPath(KitPaint::capsule(QRectF(rect())));
    painter.setPen(rgba8(20, 21, 22));
    painter.setFont(headerBetaFont());
    painter.drawText(QRectF(rect()), Qt::AlignCenter, QStringLiteral("Beta"));
}
