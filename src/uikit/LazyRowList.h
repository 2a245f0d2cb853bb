#pragma once

#include "uikit/LazyRowSource.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <vector>

class QAbstractScrollArea;

// A column of rows whose widgets exist only while they are on screen (and half a screen around): the rows
// are numbered, the source gives their heights at a width, and a row's widget is built when it scrolls
// into view and dropped when it leaves. A change rebuilds only the rows on screen, so a list of thousands
// opens and follows a change in the time of a screenful.
class LazyRowList final : public QWidget {
    Q_OBJECT
public:
    // The source outlives the list (it is the list's owner).
    LazyRowList(LazyRowSource& source, int spacing, QWidget* parent = nullptr);

    // The rows changed (number, order or content): heights are measured again and the rows on screen rebuilt.
    void reset();
    // The rows' heights changed (their number too), their widgets still fit their places: all are measured
    // again, the built ones stay for the rows whose number still exists.
    void remeasure();
    // Only built rows changed their height (also asked by a row through updateGeometry): the rows under
    // them move, nothing else is measured.
    void rowsResized();
    // The widgets that exist now, by row.
    [[nodiscard]] int builtRowCount() const { return int(m_built.size()); }
    [[nodiscard]] QWidget* builtRow(int index) const { return m_built.value(index); }
    // The rows built now, in their order, and their widgets.
    [[nodiscard]] QList<int> builtIndexes() const;
    [[nodiscard]] QList<QWidget*> builtRows() const;
    // The top of a row, in the list's coordinates.
    [[nodiscard]] int rowTop(int index) const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return { 0, 0 }; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The tops of the rows at that width, one more than the rows (the last is the total height); measured once
    // per width between two resets.
    const std::vector<int>& measure(int width) const;
    void place();
    void watchScrollArea();
    void askForHeight();
    void orderTabStops();
    [[nodiscard]] QRect visibleArea() const;

    LazyRowSource& m_source;
    int m_spacing;
    mutable QHash<int, std::vector<int>> m_topsByWidth;
    QHash<int, QWidget*> m_built;
    QPointer<QAbstractScrollArea> m_area;
};
