#include "uikit/blocks/SheetOverlay.h"

#include "uikit/PressCatcher.h"
#include "uikit/ScrollFollowsFocus.h"
#include "uikit/SlimScroller.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

SheetOverlay::SheetOverlay(QWidget* sheet, QWidget* host)
    : QWidget(host)
    , m_sheet(sheet)
    , m_frame(new QScrollArea(this))
    , m_returnFocus(QApplication::focusWidget())
{
    PressCatcher::mark(this);
    m_frame->setFrameShape(QFrame::NoFrame);
    // The card's controls are the Tab stops; the area only moves them into view.
    m_frame->setFocusPolicy(Qt::NoFocus);
    // The card is sized here, at the height its content needs at the width it gets: a resizable area would hold it
    // to its minimum height, the one at its narrowest.
    m_frame->setWidgetResizable(false);
    m_frame->setAttribute(Qt::WA_TranslucentBackground);
    m_frame->viewport()->setAutoFillBackground(false);
    m_frame->setWidget(sheet);
    sheet->setAutoFillBackground(false);
    keepSlimScroller(m_frame);
    ScrollFollowsFocus::install();
    host->installEventFilter(this);
    sheet->installEventFilter(this);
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

QRect SheetOverlay::placed(QSize wanted, const QRect& host)
{
    const QRect room = host.marginsRemoved(QMargins(margin, margin, margin, margin));
    const QSize size = wanted.boundedTo(room.size()).expandedTo(QSize(1, 1));
    return QRect(room.left() + (room.width() - size.width()) / 2, room.top() + (room.height() - size.height()) / 2,
        size.width(), size.height());
}

QSize SheetOverlay::wantedSize(int room) const
{
    // The card's own width where there is room for it, never narrower than its content allows; then the height
    // its content needs at that width (its minimum height is the one at its narrowest, far too tall here).
    const int least = std::max(m_sheet->minimumSizeHint().width(), m_sheet->minimumSize().width());
    const int most = std::min(m_sheet->sizeHint().width(), m_sheet->maximumWidth());
    const int width = std::max(std::min(room, most), least);
    const int height = m_sheet->hasHeightForWidth() ? m_sheet->heightForWidth(width) : m_sheet->sizeHint().height();
    return { std::max(width, 1), std::max({ height, m_sheet->minimumSize().height(), 1 }) };
}

void SheetOverlay::follow()
{
    if (!parentWidget())
        return;
    setGeometry(parentWidget()->rect());
    const QSize room = size() - QSize(2 * margin, 2 * margin);
    const int bar = m_frame->verticalScrollBar()->sizeHint().width();
    QSize card = wantedSize(room.width());
    QSize shown = card;
    // A card taller than the room scrolls: its scroller takes width beside it.
    if (card.height() > room.height()) {
        card = wantedSize(room.width() - bar);
        shown = card + QSize(bar, 0);
    }
    // A card wider than the room (content that cannot wrap) scrolls sideways.
    if (shown.width() > room.width())
        shown.rheight() += m_frame->horizontalScrollBar()->sizeHint().height();
    m_sheet->resize(card);
    m_frame->setGeometry(placed(shown, rect()));
}

bool SheetOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == parentWidget() && event->type() == QEvent::Resize)
        || (watched == m_sheet && event->type() == QEvent::LayoutRequest))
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
