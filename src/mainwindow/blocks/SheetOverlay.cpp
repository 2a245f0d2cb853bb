/*
 * Covers its host with a dimmed layer and centres the sheet in a one-cell grid, following the
 * host's resizes through an event filter.
 */
#include "mainwindow/blocks/SheetOverlay.h"

#include <QEvent>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>

SheetOverlay::SheetOverlay(QWidget* sheet, QWidget* host)
    : QWidget(host)
    , m_sheet(sheet)
{
    auto* layout = new QGridLayout(this);
    // The layout makes the sheet a child of the overlay, so deleting the overlay deletes the sheet
    // too.
    layout->addWidget(sheet, 0, 0, Qt::AlignCenter);
    host->installEventFilter(this);
    follow();
    // The overlay goes above the host's existing children.
    raise();
    show();
}

void SheetOverlay::follow()
{
    if (parentWidget())
        setGeometry(parentWidget()->rect());
}

bool SheetOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        follow();
    return QWidget::eventFilter(watched, event);
}

void SheetOverlay::mousePressEvent(QMouseEvent* event)
{
    // The page under the sheet takes no clicks while it is up.
    event->accept();
}

void SheetOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 90));
}
