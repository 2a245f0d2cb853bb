/*
 * Paints the whole users table on one widget, with no child widget per row. relayout() stores the
 * top of each row in m_tops and fixes the widget's height; painting and clicking both find their
 * row by a binary search there, so it must run after each change to the rows or the open ids.
 * Clicks change nothing here: they emit signals, and the owner answers with setRows(),
 * setExpanded() or setSortMark(). Rows are shown in the order given.
 */
#include "admin/AdminUsersTable.h"

#include "admin/AdminFormat.h"
#include "uikit/KitPaint.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int sidePadding = 16;
constexpr int gap = 12;
constexpr int chevronWidth = 12;
constexpr int detailTop = 10;
constexpr int detailLine = 15;
constexpr int detailSpacing = 6;
constexpr int detailPadding = 12;
} // namespace

AdminUsersTable::AdminUsersTable(QList<Column> columns, Look look, DetailLines detail, QWidget* parent)
    : QWidget(parent)
    , m_columns(std::move(columns))
    , m_look(std::move(look))
    , m_detail(detail)
{
    // The height follows from the rows and is fixed in relayout(), so a layout may stretch just
    // the width.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    relayout();
}

void AdminUsersTable::setRows(QList<AdminUserRow> rows)
{
    m_rows = std::move(rows);
    relayout();
}

void AdminUsersTable::setExpanded(const QSet<QString>& ids)
{
    m_expanded = ids;
    relayout();
}

void AdminUsersTable::setSortMark(std::optional<int> column, bool ascending)
{
    m_sortColumn = column;
    m_ascending = ascending;
    // The mark doesn't change any height, so a repaint is enough. The column's rows are not sorted
    // here.
    update();
}

// Measured on the first row and used for every open one, so the detail function must give the same
// number of lines for each row. Four lines take 10 + 24 + 60 + 18 = 112.
int AdminUsersTable::detailHeight() const
{
    if (!m_detail || m_rows.isEmpty())
        return 0;
    const auto lines = m_detail(m_rows.first()).size();
    return detailTop + 2 * detailPadding + int(lines) * detailLine
        + int(std::max<qsizetype>(0, lines - 1)) * detailSpacing;
}

void AdminUsersTable::relayout()
{
    m_tops.clear();
    m_tops.reserve(m_rows.size());
    // One pixel is left for the line under the header, and one after each entry for its divider.
    int top = headerHeight + 1;
    const int detail = detailHeight();
    for (const AdminUserRow& row : std::as_const(m_rows)) {
        m_tops.append(top);
        top += entryHeight + (m_expanded.contains(row.id) ? detail : 0) + 1;
    }
    // Room for one 18 high line with 16 above and below; paintEvent() places the text by the same
    // numbers, so change them together.
    if (m_rows.isEmpty() && !m_look.emptyText.isEmpty())
        top += 16 * 2 + 18;
    setFixedHeight(top);
    update();
}

QSize AdminUsersTable::sizeHint() const
{
    return { 640, height() };
}

QRect AdminUsersTable::entryRect(qsizetype index) const
{
    // An entry ends before its divider, one pixel above the next top; the last one runs to the
    // widget's bottom edge.
    const int bottom = index + 1 < m_tops.size() ? m_tops[index + 1] - 1 : height() - 0;
    return QRect(0, m_tops[index], width(), bottom - m_tops[index]);
}

// A column without a positive width gets all the space left, so more than one of them would run
// past the edge. At width 640 with columns of 0, 80 and 100 and the chevron, the first gets 608 -
// 180 - 12 - 36 = 380. On a narrow widget it keeps 80 and the row overflows instead.
QList<QRect> AdminUsersTable::columnRects(int top, int height) const
{
    int fixed = 0;
    for (const Column& column : m_columns)
        fixed += column.width;
    const int count = int(m_columns.size()) + (m_look.trailingChevron ? 1 : 0);
    const int inner = width() - 2 * sidePadding;
    const int remaining = std::max(80, inner - fixed - (m_look.trailingChevron ? chevronWidth : 0) - gap * (count - 1));
    QList<QRect> rects;
    int x = sidePadding;
    for (const Column& column : m_columns) {
        const int w = column.width > 0 ? column.width : remaining;
        rects.append(QRect(x, top, w, height));
        x += w + gap;
    }
    if (m_look.trailingChevron)
        rects.append(QRect(x, top, chevronWidth, height));
    return rects;
}

QRect AdminUsersTable::headerRect(int column) const
{
    // value() gives an empty rectangle for an index out of range, where [] would assert or read
    // beyond the list.
    return columnRects(0, headerHeight).value(column);
}

void AdminUsersTable::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Row heights don't depend on the width, so the tops stay valid and just the columns move.
    update();
}

void AdminUsersTable::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QVTheme theme(QVTheme::schemeOf(this));
    // The card look drawn here: a drop shadow would render the whole (possibly very tall) table off screen.
    KitPaint::fillAndStroke(painter, KitPaint::rounded(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18),
        theme.surface(), theme.divider(), 1);
    // Header: 10 semibold, tracking 0.6, ink at 40 %.
    QFont headerFont = KitPaint::systemFont(10, QFont::DemiBold);
    headerFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    painter.setFont(headerFont);
    const QList<QRect> headers = columnRects(0, headerHeight);
    for (int i = 0; i < m_columns.size(); ++i) {
        const Column& column = m_columns[i];
        QRect r = headers[i];
        painter.setPen(theme.textAt(0.4));
        // Without a sort column the comparison is false for each index.
        const bool sorted = m_sortColumn == i;
        const int textWidth = painter.fontMetrics().horizontalAdvance(column.header);
        if (sorted) {
            // The chevron follows the title: 3 apart, 8 points.
            const int chevronX = column.alignment & Qt::AlignRight ? r.right() - 8 : r.left() + textWidth + 3;
            AdminParts::paintSymbol(painter,
                m_ascending ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"),
                QPointF(chevronX + 4, r.center().y() + 0.5), 8, theme.textAt(0.4));
            // The title gives up 11 on the right, 8 for the chevron and 3 for the space between
            // them.
            if (column.alignment & Qt::AlignRight)
                r.setRight(r.right() - 11);
        }
        painter.setFont(headerFont);
        painter.setPen(theme.textAt(0.4));
        painter.drawText(r, int(column.alignment | Qt::AlignVCenter), column.header);
    }
    painter.fillRect(QRect(0, headerHeight, width(), 1), theme.divider());
    if (m_rows.isEmpty()) {
        if (!m_look.emptyText.isEmpty()) {
            painter.setFont(KitPaint::systemFont(13));
            painter.setPen(theme.textAt(0.64));
            painter.drawText(
                QRect(16, headerHeight + 1 + 16, width() - 32, 18), Qt::AlignLeft | Qt::AlignVCenter, m_look.emptyText);
        }
        return;
    }
    // Only the entries that meet the exposed area are drawn.
    const QRect area = event->rect();
    // Finds the first row that starts below the area's top, then steps back to the one covering
    // it: with tops 41, 100 and 159 and an area from 120, that is row 1. An area starting in the
    // header would give -1, hence the lower limit of 0.
    auto first = std::upper_bound(m_tops.cbegin(), m_tops.cend(), area.top());
    qsizetype index = std::max<qsizetype>(0, (first - m_tops.cbegin()) - 1);
    for (; index < m_rows.size() && m_tops[index] <= area.bottom(); ++index) {
        const QRect r = entryRect(index);
        paintEntry(painter, theme, index, r);
        if (index + 1 < m_rows.size())
            painter.fillRect(QRect(0, r.bottom() + 1, width(), 1), theme.divider());
    }
}

void AdminUsersTable::paintEntry(QPainter& painter, const QVTheme& theme, qsizetype index, const QRect& rect) const
{
    const AdminUserRow& row = m_rows[index];
    // Uses the closed entry's height, not the rectangle's, so the cells keep their place when the
    // row opens.
    const QRect cells(rect.left(), rect.top() + 12, rect.width(), entryHeight - 24);
    const QList<QRect> rects = columnRects(cells.top(), cells.height());
    // The user: e-mail (shortened in the middle) over the client line.
    const QRect user = rects[0];
    const QFont emailFont = KitPaint::systemFont(m_look.emailPoints, QFont::Medium);
    const QFont clientFont = KitPaint::systemFont(m_look.clientPoints);
    const int emailHeight = QFontMetrics(emailFont).height();
    const int clientHeight = QFontMetrics(clientFont).height();
    const int blockTop = user.center().y() - (emailHeight + 2 + clientHeight) / 2;
    painter.setFont(emailFont);
    painter.setPen(theme.text());
    QString email = painter.fontMetrics().elidedText(row.email, Qt::ElideMiddle, user.width());
    painter.drawText(QRect(user.left(), blockTop, user.width(), emailHeight), Qt::AlignLeft | Qt::AlignVCenter, email);
    if (m_look.nameBesideEmail && row.name && !row.name->isEmpty()) {
        // The name gets what the shortened e-mail leaves, after a space of 6. A long e-mail can
        // leave nothing, so the width is kept from going negative.
        const int used = painter.fontMetrics().horizontalAdvance(email) + 6;
        painter.setFont(KitPaint::systemFont(12));
        painter.setPen(theme.textAt(0.4));
        painter.drawText(QRect(user.left() + used, blockTop, std::max(0, user.width() - used), emailHeight),
            Qt::AlignLeft | Qt::AlignVCenter,
            painter.fontMetrics().elidedText(*row.name, Qt::ElideRight, std::max(0, user.width() - used)));
    }
    painter.setFont(clientFont);
    painter.setPen(theme.textAt(0.4));
    painter.drawText(QRect(user.left(), blockTop + emailHeight + 2, user.width(), clientHeight),
        Qt::AlignLeft | Qt::AlignVCenter, AdminFormat::clientLine(row));
    for (int i = 1; i < m_columns.size(); ++i) {
        const Cell cell = m_columns[i].cell(row);
        painter.setFont(KitPaint::systemFont(cell.points, cell.weight));
        // A cell without an ink function takes the normal text colour.
        painter.setPen(cell.ink ? cell.ink(theme) : theme.text());
        painter.drawText(rects[i], int(m_columns[i].alignment | Qt::AlignVCenter), cell.text);
    }
    if (m_look.trailingChevron)
        AdminParts::paintSymbol(
            painter, QStringLiteral("chevron.right"), QRectF(rects.last()).center(), 11, theme.textAt(0.4));
    if (m_detail && m_expanded.contains(row.id)) {
        // Starts 10 below the cells and ends about 12 above the row's bottom, the same margin the
        // cells have. The half pixels put the one-wide outline on whole pixels.
        const QRectF panel(sidePadding + 0.5, rect.top() + entryHeight - 12 + detailTop + 0.5,
            width() - 2 * sidePadding - 1, detailHeight() - detailTop - 1);
        KitPaint::fillAndStroke(painter, KitPaint::rounded(panel, 12), theme.background(), theme.stroke(), 1);
        int y = int(panel.top()) + detailPadding;
        for (const AdminParts::Line& line : m_detail(row)) {
            const QRect lineRect(
                int(panel.left()) + detailPadding, y, int(panel.width()) - 2 * detailPadding, detailLine);
            painter.setFont(KitPaint::systemFont(11));
            painter.setPen(theme.textAt(0.64));
            painter.drawText(lineRect, Qt::AlignLeft | Qt::AlignVCenter, line.label);
            painter.setFont(KitPaint::systemFont(11, QFont::Medium));
            painter.setPen(theme.text());
            painter.drawText(lineRect, Qt::AlignRight | Qt::AlignVCenter, line.value);
            // The step matches what detailHeight() counts per line; a change to one alone would
            // push lines out of the panel.
            y += detailLine + detailSpacing;
        }
    }
}

void AdminUsersTable::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // Letting go outside the widget cancels the click.
    if (!rect().contains(at))
        return;
    if (at.y() < headerHeight) {
        // Each title is widened by half the gap on both sides, so neighbouring columns meet
        // without a dead strip. The trailing chevron isn't a column and gives no header click.
        for (int i = 0; i < m_columns.size(); ++i)
            if (columnRects(0, headerHeight)[i].adjusted(-gap / 2, 0, gap / 2, 0).contains(at)) {
                Q_EMIT headerClicked(i);
                return;
            }
        return;
    }
    const auto after = std::upper_bound(m_tops.cbegin(), m_tops.cend(), at.y());
    const qsizetype index = (after - m_tops.cbegin()) - 1;
    // The line under the header lies above the first top and gives -1, as does an empty table;
    // both are ignored. A click on a divider counts for the row above it.
    if (index >= 0 && index < m_rows.size()) {
        // A copy, because a slot may call setRows() during the signal and replace the list a
        // reference would point into.
        const AdminUserRow row = m_rows[index];
        Q_EMIT rowClicked(row);
    }
}
