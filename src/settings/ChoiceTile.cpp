/*
 * A clickable tile with a picture above a label, outlined to show whether it is the chosen one.
 * The constructor fixes the label's weight from the choice, painting picks the outline from the
 * same flag, and a click runs the callback without changing the flag here.
 */
#include "settings/ChoiceTile.h"

#include "settings/SettingsWidgets.h"
#include "uikit/KitPaint.h"
#include "uikit/QVTheme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

ChoiceTile::ChoiceTile(
    QWidget* picture, const QString& label, bool chosen, std::function<void()> choose, QWidget* parent)
    : QWidget(parent)
    , m_chosen(chosen)
    , m_choose(std::move(choose))
{
    setCursor(Qt::PointingHandCursor);
    auto* layout = SettingsWidgets::column(this, 8);
    layout->setContentsMargins(8, 8, 8, 10);
    layout->addWidget(picture, 0, Qt::AlignHCenter);
    layout->addWidget(SettingsWidgets::text(label, 13, chosen ? QFont::DemiBold : QFont::Medium), 0, Qt::AlignHCenter);
}

void ChoiceTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QVTheme theme(QVTheme::schemeOf(this));
    // The inset keeps a one-pixel margin for the outline: a 100 by 80 tile gets a 98 by 78 box.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    KitPaint::fillAndStroke(
        p, KitPaint::rounded(box, 14), Qt::transparent, m_chosen ? theme.accent() : theme.divider(), m_chosen ? 2 : 1);
}

void ChoiceTile::mouseReleaseEvent(QMouseEvent* event)
{
    // Dragging off the tile before releasing cancels the click, and an empty callback is skipped,
    // since calling an empty std::function throws.
    if (rect().contains(event->position().toPoint()) && m_choose)
        m_choose();
}
