#include "uikit/LazyRowList.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QScrollBar>

#include <algorithm>

LazyRowList::LazyRowList(LazyRowSource& source, int spacing, QWidget* parent)
    : QWidget(parent)
    , m_source(source)
    , m_spacing(spacing)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

const std::vector<int>& LazyRowList::measure(int width) const
{
    if (const auto it = m_topsByWidth.constFind(width); it != m_topsByWidth.constEnd())
        return *it;
    const int count = m_source.rowCount();
    std::vector<int> tops(size_t(count) + 1, 0);
    int y = 0;
    for (int i = 0; i < count; ++i) {
        tops[size_t(i)] = y;
        y += m_source.rowHeight(i, width) + (i + 1 < count ? m_spacing : 0);
    }
    tops[size_t(count)] = y;
    return *m_topsByWidth.insert(width, std::move(tops));
}

int LazyRowList::rowTop(int index) const
{
    const std::vector<int>& tops = measure(width());
    return index >= 0 && size_t(index) < tops.size() ? tops[size_t(index)] : 0;
}

int LazyRowList::heightForWidth(int width) const
{
    return measure(width).back();
}

QSize LazyRowList::sizeHint() const
{
    const int w = width() > 0 ? width() : 600;
    return { w, heightForWidth(w) };
}

namespace {

// The widgets of a row that take the focus from Tab, in the row's own Tab order, hidden ones too: a row built
// again has the same ones in the same order.
QList<QWidget*> focusStops(QWidget* row)
{
    QList<QWidget*> stops;
    QWidget* widget = row;
    do {
        if ((widget == row || row->isAncestorOf(widget)) && (widget->focusPolicy() & Qt::TabFocus))
            stops.append(widget);
        widget = widget->nextInFocusChain();
    } while (widget && widget != row);
    return stops;
}

} // namespace

void LazyRowList::reset()
{
    m_topsByWidth.clear();
    // The keyboard's focus in a row goes to the same control of the row built in its place: a change a key made
    // (play, rename, remove) must not throw the focus out of the list.
    QWidget* focus = QApplication::focusWidget();
    int focusRow = -1;
    qsizetype focusStop = -1;
    for (auto it = m_built.cbegin(); it != m_built.cend() && focus; ++it)
        if (it.value() == focus || it.value()->isAncestorOf(focus)) {
            focusRow = it.key();
            focusStop = focusStops(it.value()).indexOf(focus);
        }
    // Dropped later: the reset may come from a click on one of these rows.
    for (QWidget* row : std::as_const(m_built)) {
        row->hide();
        row->setParent(nullptr);
        row->deleteLater();
    }
    m_built.clear();
    askForHeight();
    place();
    if (QWidget* row = m_built.value(focusRow); row && focusStop >= 0) {
        const QList<QWidget*> stops = focusStops(row);
        if (focusStop < stops.size())
            stops[focusStop]->setFocus(Qt::OtherFocusReason);
    }
}

void LazyRowList::remeasure()
{
    m_topsByWidth.clear();
    askForHeight();
    place();
}

void LazyRowList::rowsResized()
{
    const int w = width();
    if (w <= 0 || m_built.isEmpty())
        return;
    measure(w);
    std::vector<int> tops = m_topsByWidth.take(w);
    const size_t count = tops.size() - 1;
    int shift = 0;
    for (size_t i = 0; i < count; ++i) {
        const int oldTop = tops[i];
        tops[i] = oldTop + shift;
        if (m_built.contains(int(i))) {
            const int oldHeight = tops[i + 1] - oldTop - (i + 1 < count ? m_spacing : 0);
            shift += m_source.rowHeight(int(i), w) - oldHeight;
        }
    }
    tops[count] += shift;
    // Other widths are measured again when asked.
    m_topsByWidth.clear();
    m_topsByWidth.insert(w, std::move(tops));
    if (shift != 0)
        askForHeight();
    place();
}

QList<int> LazyRowList::builtIndexes() const
{
    QList<int> indexes = m_built.keys();
    std::sort(indexes.begin(), indexes.end());
    return indexes;
}

QList<QWidget*> LazyRowList::builtRows() const
{
    QList<QWidget*> rows;
    for (int index : builtIndexes())
        rows.append(m_built.value(index));
    return rows;
}

void LazyRowList::askForHeight()
{
    updateGeometry();
    // The scroll area sizes its content from the height for its width only when it lays itself out again.
    if (m_area)
        QCoreApplication::postEvent(m_area, new QEvent(QEvent::LayoutRequest));
}

void LazyRowList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Other heights at another width: the rows on screen are placed again, built ones keep their widgets.
    if (measure(width()).back() != height())
        askForHeight();
    place();
}

void LazyRowList::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    watchScrollArea();
    place();
}

void LazyRowList::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    place();
}

bool LazyRowList::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && m_area && watched == m_area->viewport())
        place();
    return QWidget::eventFilter(watched, event);
}

bool LazyRowList::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange)
        watchScrollArea();
    // A row asked for another height.
    if (event->type() == QEvent::LayoutRequest)
        rowsResized();
    return QWidget::event(event);
}

void LazyRowList::watchScrollArea()
{
    QAbstractScrollArea* area = nullptr;
    for (QWidget* w = parentWidget(); w && !area; w = w->parentWidget())
        area = qobject_cast<QAbstractScrollArea*>(w);
    if (area == m_area)
        return;
    if (m_area) {
        disconnect(m_area->verticalScrollBar(), nullptr, this, nullptr);
        m_area->viewport()->removeEventFilter(this);
    }
    m_area = area;
    if (m_area) {
        connect(m_area->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { place(); });
        m_area->viewport()->installEventFilter(this);
    }
}

QRect LazyRowList::visibleArea() const
{
    if (!m_area)
        return rect();
    QWidget* viewport = m_area->viewport();
    if (!viewport->isAncestorOf(this))
        return rect();
    const QRect seen(mapFrom(viewport, QPoint(0, 0)), viewport->size());
    // Half a screen more each way, so a short scroll finds its rows already built.
    return seen.adjusted(0, -seen.height() / 2, 0, seen.height() / 2);
}

void LazyRowList::place()
{
    const int w = width();
    if (w <= 0)
        return;
    const std::vector<int>& tops = measure(w);
    const int count = int(tops.size()) - 1;
    const QRect area = visibleArea() & rect();
    int first = 0;
    int last = -1;
    if (count > 0 && !area.isEmpty()) {
        first = int(std::upper_bound(tops.begin(), tops.end() - 1, area.top()) - tops.begin()) - 1;
        first = std::max(first, 0);
        last = int(std::lower_bound(tops.begin(), tops.end() - 1, area.bottom() + 1) - tops.begin()) - 1;
        last = std::min(last, count - 1);
    }
    for (auto it = m_built.begin(); it != m_built.end();) {
        if (it.key() < first || it.key() > last) {
            it.value()->hide();
            it.value()->setParent(nullptr);
            it.value()->deleteLater();
            it = m_built.erase(it);
        } else {
            ++it;
        }
    }
    bool built = false;
    for (int i = first; i <= last; ++i) {
        QWidget* row = m_built.value(i);
        if (!row) {
            row = m_source.buildRow(i);
            row->setParent(this);
            m_built.insert(i, row);
            built = true;
        }
        const int bottom = i + 1 < count ? tops[size_t(i) + 1] - m_spacing : tops[size_t(count)];
        row->setGeometry(0, tops[size_t(i)], w, bottom - tops[size_t(i)]);
        row->show();
    }
    if (built)
        orderTabStops();
}

// A widget given a parent joins the end of its window's Tab order, so rows built as they scroll in would be
// reached after everything else, those built above after those below: the built rows' controls are put back in
// the rows' order, each row's own order kept, right after the last control before the list.
void LazyRowList::orderTabStops()
{
    QHash<QWidget*, int> rowIndex;
    for (auto it = m_built.cbegin(); it != m_built.cend(); ++it)
        rowIndex.insert(it.value(), it.key());
    std::vector<std::pair<int, QWidget*>> stops;
    QWidget* before = nullptr;
    bool listSeen = false;
    QWidget* const start = window();
    QWidget* widget = start;
    do {
        if (widget == this) {
            listSeen = true;
        } else if (isAncestorOf(widget)) {
            if (widget->focusPolicy() & Qt::TabFocus) {
                QWidget* row = widget;
                while (row->parentWidget() != this)
                    row = row->parentWidget();
                stops.emplace_back(rowIndex.value(row, -1), widget);
            }
        } else if (!listSeen && (widget->focusPolicy() & Qt::TabFocus)) {
            before = widget;
        }
        widget = widget->nextInFocusChain();
    } while (widget && widget != start);
    std::stable_sort(stops.begin(), stops.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QWidget* previous = before;
    for (const auto& [index, stop] : stops) {
        if (previous)
            QWidget::setTabOrder(previous, stop);
        previous = stop;
    }
}
