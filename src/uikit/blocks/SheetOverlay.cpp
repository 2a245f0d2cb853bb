#include "uikit/blocks/SheetOverlay.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>

SheetOverlay::SheetOverlay(QWidget* sheet, QWidget* host)
    : QWidget(host)
    , m_sheet(sheet)
    , m_returnFocus(QApplication::focusWidget())
{
    auto* layout = new QGridLayout(this);
    layout->addWidget(sheet, 0, 0, Qt::AlignCenter);
    host->installEventFilter(this);
    follow();
    raise();
    show();
    // The first field when the sheet asks for words, else its first control.
    const QList<QWidget*> stops = focusStops();
    QWidget* first = stops.isEmpty() ? nullptr : stops.first();
    for (QWidget* stop : stops)
        if (stop->inherits("QLineEdit") || stop->inherits("QTextEdit") || stop->inherits("QPlainTextEdit")) {
            first = stop;
            break;
        }
    if (first)
        first->setFocus(Qt::TabFocusReason);
}

SheetOverlay::~SheetOverlay()
{
    if (m_returnFocus && m_returnFocus->window() == window() && m_returnFocus->isVisible()
        && !isAncestorOf(m_returnFocus))
        m_returnFocus->setFocus(Qt::OtherFocusReason);
}

QList<QWidget*> SheetOverlay::focusStops() const
{
    QList<QWidget*> stops;
    QWidget* widget = m_sheet;
    do {
        if ((widget == m_sheet || m_sheet->isAncestorOf(widget)) && (widget->focusPolicy() & Qt::TabFocus)
            && widget->isVisibleTo(m_sheet->window()) && widget->isEnabled() && !widget->focusProxy())
            stops.append(widget);
        widget = widget->nextInFocusChain();
    } while (widget && widget != m_sheet);
    return stops;
}

bool SheetOverlay::focusNextPrevChild(bool next)
{
    // Tab goes round the sheet's controls: the page under it is out of reach while it is up.
    const QList<QWidget*> stops = focusStops();
    if (stops.isEmpty())
        return true;
    const qsizetype at = stops.indexOf(QApplication::focusWidget());
    const qsizetype to = at < 0 ? 0 : (at + (next ? 1 : stops.size() - 1)) % stops.size();
    stops[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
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
