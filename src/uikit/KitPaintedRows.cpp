/*
 * Gives assistive technology an interface for rows that a widget paints itself. describe() hangs a
 * RowsHolder on the view and installs the factory; when Qt wants the view's interface, the factory
 * finds the holder and builds a PaintedList, which makes a PaintedRow for an index when it is
 * first asked for. Names, rectangles and states are read from the Source at every query, so only
 * the row interfaces are kept. describe() has to come before Qt builds the view's interface, as
 * the factory passes over a view without a holder.
 */
#include "uikit/KitPaintedRows.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <map>

namespace {

// The rows of a view, kept on the view as a child object: its interface finds them there.
class RowsHolder final : public QObject {
public:
    RowsHolder(QAccessible::Role listRole, QAccessible::Role rowRole, const KitPaintedRows::Source& rows, QWidget* view)
        : QObject(view)
        , listRole(listRole)
        , rowRole(rowRole)
        , rows(rows)
    {
        setObjectName(QStringLiteral("qvPaintedRows"));
    }
    QAccessible::Role listRole;
    QAccessible::Role rowRole;
    // A reference, not a copy: the source has to stay alive as long as this holder can be found on
    // the view.
    const KitPaintedRows::Source& rows;
};

RowsHolder* holderOf(const QObject* view)
{
    // Only direct children are searched, so a view with another described view inside it does not
    // pick up the inner one's rows.
    return view ? view->findChild<RowsHolder*>(QStringLiteral("qvPaintedRows"), Qt::FindDirectChildrenOnly) : nullptr;
}

class PaintedList;

// One painted row: no widget of its own, so it answers from its view's rows.
class PaintedRow final : public QAccessibleInterface {
public:
    PaintedRow(PaintedList* list, int index)
        : m_list(list)
        , m_index(index)
    {
    }

    bool isValid() const override;
    // With no QObject behind it, a row is reached through the id it gets when PaintedList::child()
    // registers it.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override { }
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;

private:
    [[nodiscard]] const RowsHolder* rows() const;
    [[nodiscard]] QWidget* view() const;

    // Not owned. The list deletes its rows in its destructor, so this pointer holds for the row's
    // whole life.
    PaintedList* m_list;
    int m_index;
};

class PaintedList final : public QAccessibleWidget {
public:
    explicit PaintedList(QWidget* view)
        : QAccessibleWidget(view, holderOf(view)->listRole)
    {
    }
    ~PaintedList() override
    {
        // The registered rows belong to Qt's accessibility cache and would outlive the list with a
        // dangling m_list, so they are removed by id.
        for (auto& [index, id] : m_children)
            QAccessible::deleteAccessibleInterface(id);
    }

    [[nodiscard]] const RowsHolder* rows() const { return holderOf(object()); }

    int childCount() const override
    {
        const RowsHolder* r = rows();
        return r ? r->rows.paintedRowCount() : 0;
    }
    QAccessibleInterface* child(int index) const override
    {
        // The range is checked against the present count before the map is read, so a row made
        // earlier is not handed out once the list has become shorter.
        if (index < 0 || index >= childCount())
            return nullptr;
        // One interface per row for the view's life, so a row keeps its path on the bus.
        auto found = m_children.find(index);
        if (found == m_children.end()) {
            // The row needs a mutable parent to return from parent(), while child() is const; for
            // the same reason m_children is mutable.
            auto* row = new PaintedRow(const_cast<PaintedList*>(this), index);
            found = m_children.emplace(index, QAccessible::registerAccessibleInterface(row)).first;
        }
        return QAccessible::accessibleInterface(found->second);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Finds only rows that child() has already made; another interface gives -1.
        for (const auto& [index, id] : m_children)
            if (QAccessible::accessibleInterface(id) == child)
                return index;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const RowsHolder* r = rows();
        if (!r)
            return nullptr;
        // Qt asks in screen coordinates and the source answers in the view's. The first row that
        // contains the point wins.
        const QPoint local = widget()->mapFromGlobal(QPoint(x, y));
        for (int i = 0; i < childCount(); ++i)
            if (r->rows.paintedRowRect(i).contains(local))
                return child(i);
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        const RowsHolder* r = rows();
        const int at = r ? r->rows.highlightedPaintedRow() : -1;
        return at >= 0 ? child(at) : nullptr;
    }

    using QAccessibleWidget::widget;

private:
    mutable std::map<int, QAccessible::Id> m_children;
};

bool PaintedRow::isValid() const
{
    // A row kept from a longer list turns invalid by its index once the count drops to it or
    // below.
    return view() && rows() && m_index < rows()->rows.paintedRowCount();
}

const RowsHolder* PaintedRow::rows() const
{
    return m_list->rows();
}

QWidget* PaintedRow::view() const
{
    return m_list->widget();
}

QWindow* PaintedRow::window() const
{
    return m_list->window();
}

QAccessibleInterface* PaintedRow::parent() const
{
    return m_list;
}

QString PaintedRow::text(QAccessible::Text t) const
{
    const RowsHolder* r = rows();
    // Only the name is answered; a description, value or help text comes back empty.
    return t == QAccessible::Name && r ? r->rows.paintedRowName(m_index) : QString();
}

QRect PaintedRow::rect() const
{
    const RowsHolder* r = rows();
    if (!r || !view())
        return {};
    const QRect local = r->rows.paintedRowRect(m_index);
    return QRect(view()->mapToGlobal(local.topLeft()), local.size());
}

QAccessible::Role PaintedRow::role() const
{
    const RowsHolder* r = rows();
    return r ? r->rowRole : QAccessible::ListItem;
}

QAccessible::State PaintedRow::state() const
{
    QAccessible::State s;
    const RowsHolder* r = rows();
    // Without a holder or a visible view the source is not asked, and the row reports nothing but
    // being invisible.
    if (!r || !view() || !view()->isVisible()) {
        s.invisible = true;
        return s;
    }
    const bool enabled = r->rows.paintedRowEnabled(m_index);
    s.disabled = !enabled;
    s.focusable = enabled;
    s.selectable = enabled;
    const bool highlighted = r->rows.highlightedPaintedRow() == m_index;
    s.focused = highlighted;
    s.selected = highlighted;
    s.active = highlighted;
    // An empty optional leaves the row without a check; a value of false makes it checkable and
    // unchecked.
    if (const std::optional<bool> checked = r->rows.paintedRowChecked(m_index)) {
        s.checkable = true;
        s.checked = *checked;
    }
    return s;
}

QAccessibleInterface* paintedRowsFactory(const QString&, QObject* object)
{
    if (auto* view = qobject_cast<QWidget*>(object); view && holderOf(view))
        return new PaintedList(view);
    // Null lets Qt go on to its other factories, so ordinary widgets keep their usual interfaces.
    return nullptr;
}

} // namespace

namespace KitPaintedRows {

void describe(QWidget* view, QAccessible::Role listRole, QAccessible::Role rowRole, const Source& source)
{
    // The static runs its initialiser once, so the factory is installed on the first call only,
    // however many views are described.
    static const bool installed = [] {
        QAccessible::installFactory(paintedRowsFactory);
        return true;
    }();
    (void)installed;
    // A second call replaces the first. The old holder is deleted at once, not later, or
    // holderOf() could still find it beside the new one.
    delete holderOf(view);
    new RowsHolder(listRole, rowRole, source, view);
}

void announceHighlight(QWidget* view)
{
    const RowsHolder* holder = holderOf(view);
    if (!QAccessible::isActive() || !holder)
        return;
    const int at = holder->rows.highlightedPaintedRow();
    if (at < 0)
        return;
    // Both events are sent on the view and name the row by its index, which Qt resolves through
    // PaintedList::child(). Focus and selection go together because state() derives both from the
    // highlight.
    QAccessibleEvent focus(view, QAccessible::Focus);
    focus.setChild(at);
    QAccessible::updateAccessibility(&focus);
    QAccessibleEvent selection(view, QAccessible::SelectionAdd);
    selection.setChild(at);
    QAccessible::updateAccessibility(&selection);
}

} // namespace KitPaintedRows
