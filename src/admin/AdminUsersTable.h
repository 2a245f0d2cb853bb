#pragma once

#include "admin/AdminParts.h"
#include "admin/AdminRecords.h"

#include <QSet>
#include <QWidget>

#include <optional>

// The users table of both admin pages, painted row by row: only the rows in view cost anything, so a
// list of many thousands of users stays quick. A header of column titles, then one entry per user with
// the e-mail over the client line and one cell per column; a divider under every entry but the last.
class AdminUsersTable final : public QWidget {
    Q_OBJECT
public:
    struct Cell {
        QString text;
        double points = 13;
        QFont::Weight weight = QFont::Normal;
        AdminParts::Ink ink;
    };
    struct Column {
        QString header;
        int width = 0; // 0: the remaining width (the user column)
        Qt::Alignment alignment = Qt::AlignLeft;
        Cell (*cell)(const AdminUserRow&) = nullptr; // none for the user column
    };
    struct Look {
        double emailPoints = 13;
        bool nameBesideEmail = false; // the developer page shows the name after the e-mail
        double clientPoints = 10;
        bool trailingChevron = false; // a "chevron.right" column at the end
        QString emptyText; // shown under the header when there are no rows
    };

    // The detail panel under the open entries (the dashboard's): lines of one row.
    using DetailLines = QList<AdminParts::Line> (*)(const AdminUserRow&);

    AdminUsersTable(QList<Column> columns, Look look, DetailLines detail = nullptr, QWidget* parent = nullptr);

    void setRows(QList<AdminUserRow> rows);
    [[nodiscard]] const QList<AdminUserRow>& rows() const { return m_rows; }
    void setExpanded(const QSet<QString>& ids);
    // The column whose header shows the sort chevron, and its direction.
    void setSortMark(std::optional<int> column, bool ascending);

    // Geometry, in this widget's coordinates: the header's and the entries' rectangles.
    static constexpr int headerHeight = 34;
    static constexpr int entryHeight = 58;
    [[nodiscard]] QRect entryRect(qsizetype index) const;
    [[nodiscard]] QRect headerRect(int column) const;
    [[nodiscard]] int detailHeight() const;
    [[nodiscard]] QSize sizeHint() const override;

Q_SIGNALS:
    // A click on a column's title.
    void headerClicked(int column);
    // A click on a user's entry.
    void rowClicked(const AdminUserRow& row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();
    [[nodiscard]] QList<QRect> columnRects(int top, int height) const;
    void paintEntry(QPainter& painter, const QVTheme& theme, qsizetype index, const QRect& rect) const;

    QList<Column> m_columns;
    Look m_look;
    QList<AdminUserRow> m_rows;
    QList<int> m_tops; // each entry's top
    DetailLines m_detail;
    QSet<QString> m_expanded;
    std::optional<int> m_sortColumn;
    bool m_ascending = false;
};
