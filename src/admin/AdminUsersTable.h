#pragma once

#include "admin/AdminParts.h"
#include "admin/AdminRecords.h"

#include <QSet>
#include <QWidget>

#include <functional>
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
        std::function<Cell(const AdminUserRow&)> cell; // none for the user column
    };
    struct Look {
        double emailPoints = 13;
        bool nameBesideEmail = false; // the developer page shows the name after the e-mail
        double clientPoints = 10;
        bool trailingChevron = false; // a "chevron.right" column at the end
        QString emptyText; // shown under the header when there are no rows
    };

    AdminUsersTable(QList<Column> columns, Look look, QWidget* parent = nullptr);

    void setRows(QList<AdminUserRow> rows);
    [[nodiscard]] const QList<AdminUserRow>& rows() const { return m_rows; }
    // The detail panel under the open entries (the dashboard's); lines of one row.
    void setDetail(std::function<QList<AdminParts::Line>(const AdminUserRow&)> lines);
    void setExpanded(const QSet<QString>& ids);
    // The column whose header shows the sort chevron, and its direction.
    void setSortMark(std::optional<int> column, bool ascending);
    void setOnHeaderClicked(std::function<void(int column)> action) { m_onHeader = std::move(action); }
    void setOnRowClicked(std::function<void(const AdminUserRow&)> action) { m_onRow = std::move(action); }

    // Geometry, in this widget's coordinates: the header's and the entries' rectangles.
    static constexpr int headerHeight = 34;
    static constexpr int entryHeight = 58;
    [[nodiscard]] QRect entryRect(qsizetype index) const;
    [[nodiscard]] QRect headerRect(int column) const;
    [[nodiscard]] int detailHeight() const;
    [[nodiscard]] QSize sizeHint() const override;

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
    std::function<QList<AdminParts::Line>(const AdminUserRow&)> m_detail;
    QSet<QString> m_expanded;
    std::optional<int> m_sortColumn;
    bool m_ascending = false;
    std::function<void(int)> m_onHeader;
    std::function<void(const AdminUserRow&)> m_onRow;
};
