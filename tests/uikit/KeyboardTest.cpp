// The kit's controls as a keyboard user and a screen reader meet them, offscreen: each takes the focus from Tab,
// answers Space and Return as a click, and tells its role, name and state through Qt's accessibility.
#include "uikit/KitControl.h"
#include "uikit/KitFocus.h"
#include "uikit/KitItemKey.h"
#include "uikit/KitPopover.h"
#include "uikit/LanguageChoiceList.h"
#include "uikit/LazyRowList.h"
#include "uikit/QVActionMenuView.h"
#include "uikit/QVBarColorRow.h"
#include "uikit/QVButton.h"
#include "uikit/QVIconButton.h"
#include "uikit/QVM3Switch.h"
#include "uikit/QVMenuField.h"
#include "uikit/QVPanelToggle.h"
#include "uikit/WindowMenuButton.h"

#include "support/ManualClock.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

// Sends only the press, straight to the given widget and handled before the call returns. The
// focus is not consulted, so a caller that wants the focused widget must name it.
void keyTo(QWidget* widget, int code)
{
    QKeyEvent event(QEvent::KeyPress, code, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// A window that holds the controls and is active, so the focus can rest in it.
struct KeyWindow {
    // Declared before the row because the layout is built on its address. The widget owns the
    // layout and the controls added to it, so they are deleted with the window.
    QWidget widget;
    QHBoxLayout* row = new QHBoxLayout(&widget);
    // Qt treats the window as visible and lays it out, but nothing appears on the screen.
    KeyWindow() { widget.setAttribute(Qt::WA_DontShowOnScreen); }
    void show()
    {
        // An earlier case's popover asked the platform for the activation when shown (the offscreen one grants
        // it even to a window that takes no focus); delivered after this window's, by a later turn of events,
        // that request would take the activation away and leave no focus. So it is delivered first, and the
        // popovers closed outside any event loop are deleted.
        QApplication::processEvents();
        // Processing events does not deliver deletions that were posted outside an event loop, so
        // they are asked for by type; the null receiver stands for every object.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        widget.show();
        QApplication::setActiveWindow(&widget);
    }
};

TEST(KitKeyboard, SpaceAndReturnPressEveryControlAsAClickDoes)
{
    // Declared before the window, so it is destroyed after the controls that were given it.
    ManualClock clock;
    int pressed = 0;
    auto* button = new QVButton(QStringLiteral("Continua"), {});
    button->setAction([&] { ++pressed; });
    auto* icon = new QVIconButton({ QStringLiteral("doc.on.doc"), 26, 13, QStringLiteral("Copia") }, clock);
    icon->setAction([&] { ++pressed; });
    auto* toggle = new QVM3Switch(false, {}, clock, clock);
    // One key press and the check that must hold right after it.
    struct Case {
        const char* name;
        QWidget* control;
        int key;
        std::function<bool()> changed;
    };
    // The order matters, since the checks build on one another: both buttons add to one counter,
    // which reads 1, 2 and then 3, and the switch is turned on by Space before Return turns it off
    // again.
    const QList<Case> cases {
        { "button, Space", button, Qt::Key_Space, [&] { return pressed == 1; } },
        { "button, Return", button, Qt::Key_Return, [&] { return pressed == 2; } },
        { "icon button, Enter", icon, Qt::Key_Enter, [&] { return pressed == 3; } },
        { "switch, Space", toggle, Qt::Key_Space, [&] { return toggle->isOn(); } },
        { "switch, Return", toggle, Qt::Key_Return, [&] { return !toggle->isOn(); } },
    };
    KeyWindow window;
    for (QWidget* control :
        { static_cast<QWidget*>(button), static_cast<QWidget*>(icon), static_cast<QWidget*>(toggle) })
        window.row->addWidget(control);
    window.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.control->focusPolicy() & Qt::TabFocus) << "Tab passes it by";
        c.control->setFocus(Qt::TabFocusReason);
        keyTo(c.control, c.key);
        EXPECT_TRUE(c.changed());
    }

    // A disabled button does nothing, whatever the key.
    button->setEnabled(false);
    // The count stays at the 3 reached above, two presses from this button and one from the icon
    // button.
    keyTo(button, Qt::Key_Space);
    EXPECT_EQ(pressed, 3);
}

TEST(KitKeyboard, TabWalksTheControlsInTheirOrderAndArrowsMoveWithinAGroup)
{
    ManualClock clock;
    KeyWindow window;
    auto* first = new QVButton(QStringLiteral("Uno"), {});
    auto* toggle = new QVM3Switch(true, {}, clock, clock);
    auto* menu = new WindowMenuButton(nullptr);
    window.row->addWidget(first);
    window.row->addWidget(toggle);
    window.row->addWidget(menu);
    QList<KitItemKey*> tabs;
    auto* bar = new QWidget;
    window.row->addWidget(bar);
    QString chosen;
    const auto name = [](int i) { return QStringLiteral("scheda %1").arg(i); };
    // Fills the list with three keys on the bar. The callback runs when one is picked: it notes
    // the name and tells every key whether it is now the selected one, so that exactly one is.
    KitItemKey::keep(tabs, 3, QAccessible::PageTab, KitControl::Arrows::horizontal, bar, [&](int index) {
        chosen = name(index);
        for (int i = 0; i < 3; ++i)
            tabs[i]->selectionChanged(i == index);
    });
    for (int i = 0; i < 3; ++i) {
        tabs[i]->setItem({ name(i), false });
        // The keys are placed by hand, 50 wide at x 0, 60 and 120.
        tabs[i]->setGeometry(i * 60, 0, 50, 20);
    }
    window.show();
    first->setFocus(Qt::TabFocusReason);
    // Starts with the control that already has the focus, so five Tabs give the six entries
    // expected below.
    QList<QWidget*> walked { QApplication::focusWidget() };
    for (int i = 0; i < 5; ++i) {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        // The receiver is looked up anew for each press, because the press before moved the focus.
        QApplication::sendEvent(QApplication::focusWidget(), &tab);
        walked.append(QApplication::focusWidget());
    }
    EXPECT_EQ(walked, (QList<QWidget*> { first, toggle, menu, tabs[0], tabs[1], tabs[2] }));

    // Within the tabs the arrows move, and stop at the ends; Return picks.
    tabs[0]->setFocus(Qt::TabFocusReason);
    keyTo(tabs[0], Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), tabs[1]);
    keyTo(tabs[1], Qt::Key_Left);
    // A second Left on the first tab must leave the focus there, not wrap round to the last.
    keyTo(tabs[0], Qt::Key_Left);
    EXPECT_EQ(QApplication::focusWidget(), tabs[0]);
    keyTo(tabs[0], Qt::Key_Right);
    keyTo(tabs[1], Qt::Key_Return);
    // The pick comes from the tab Return was sent to, index 1; the arrows before it moved the
    // focus only.
    EXPECT_EQ(chosen, QStringLiteral("scheda 1"));
}

// Rows of a long list are built as they scroll into view; those built above the ones on screen (a scroll up) still
// come before them for Tab, and the control after the list comes after them all.
// Rows of two buttons each.
class ButtonRows final : public LazyRowSource {
public:
    // Shared with the test, which works out the expected walk from it. At 40 pixels each the rows
    // take at least 1600, far more than the 200 high area, so they cannot all be on screen.
    static constexpr int count = 40;
    [[nodiscard]] int rowCount() const override { return count; }
    [[nodiscard]] int rowHeight(int, int) const override { return 40; }
    // Makes a new row at each call, also for an index built before. The labels carry the row
    // number and the part, as in "riga 3 b", so the walk can tell every button from the others.
    [[nodiscard]] QWidget* buildRow(int index) override
    {
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        for (const char* part : { "a", "b" }) {
            auto* button = new QPushButton(QStringLiteral("riga %1 %2").arg(index).arg(QLatin1String(part)));
            // A button's default focus policy comes from the style; setting it makes Tab stop here
            // under any of them.
            button->setFocusPolicy(Qt::StrongFocus);
            layout->addWidget(button);
        }
        return row;
    }
};

TEST(KitKeyboard, TabWalksALazyListsRowsTopToBottomAfterAScrollUp)
{
    // Outlives the list that reads its rows from it, as the window declared next is destroyed
    // first.
    ButtonRows source;
    KeyWindow window;
    auto* before = new QVButton(QStringLiteral("Prima"), {});
    auto* area = new QScrollArea;
    // A scroll area takes the focus by default and would add a stop of its own to the walk.
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidgetResizable(true);
    area->setFixedSize(300, 200);
    constexpr int rows = ButtonRows::count;
    auto* list = new LazyRowList(source, 4);
    area->setWidget(list);
    auto* after = new QVButton(QStringLiteral("Dopo"), {});
    window.row->addWidget(before);
    window.row->addWidget(area);
    window.row->addWidget(after);
    window.show();
    // Lets the pending layout events run, so the scroll bar has its real range before its maximum
    // is read.
    QApplication::processEvents();
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    // Row 0 must be absent at the bottom and present again at the top. Only then was it created
    // after the bottom rows, so that a Tab order following creation would differ from the order on
    // screen.
    ASSERT_FALSE(list->builtIndexes().contains(0));
    area->verticalScrollBar()->setValue(0);
    ASSERT_TRUE(list->builtIndexes().contains(0));

    before->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), before) << "the window lost the activation";
    QStringList walked;
    QStringList expected;
    // Two buttons for each of the 40 rows and then the control after the list, 81 stops in all.
    for (int i = 0; i < rows; ++i)
        expected << QStringLiteral("riga %1 a").arg(i) << QStringLiteral("riga %1 b").arg(i);
    expected << QStringLiteral("Dopo");
    // The walk scrolls the list, building rows below and dropping those above as it goes.
    while (walked.size() < expected.size()) {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget(), &tab);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        // A row's button is noted by its text and the last control by its own label. Anything else
        // is noted by its class name, so a failure tells what took the focus.
        if (auto* button = qobject_cast<QPushButton*>(focus))
            walked << button->text();
        else
            walked << (focus == after ? QStringLiteral("Dopo") : QString::fromLatin1(focus->metaObject()->className()));
        // Stops at the first wrong stop, which then ends the walked list in the message; the
        // comparison below fails on it.
        if (walked.last() != expected.at(walked.size() - 1))
            break;
    }
    // Compared as standard strings, which the test library prints as readable text.
    EXPECT_EQ(walked.join(QStringLiteral(", ")).toStdString(), expected.join(QStringLiteral(", ")).toStdString());
}

TEST(KitKeyboard, TheRingShowsWhenTheKeyboardBroughtTheFocusNotAClick)
{
    KeyWindow window;
    auto* button = new QVButton(QStringLiteral("Continua"), {});
    auto* other = new QVButton(QStringLiteral("Altro"), {});
    window.row->addWidget(button);
    window.row->addWidget(other);
    window.show();
    // The reason given with the focus is what decides about the ring: the mouse shows none, while
    // Tab and Backtab do.
    button->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(KitFocus::ringShown(button));
    other->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(KitFocus::ringShown(other));
    button->setFocus(Qt::BacktabFocusReason);
    EXPECT_TRUE(KitFocus::ringShown(button));
    // The ring goes with the focus, which has just moved to the other button.
    EXPECT_FALSE(KitFocus::ringShown(other));
}

TEST(KitKeyboard, ScreenReadersHearRoleNameAndState)
{
    ManualClock clock;
    KeyWindow window;
    auto* row = new QVPanelToggle(QStringLiteral("Suoni"), QStringLiteral("Suoni alle azioni"), false, true, clock);
    auto* button = new QVButton(QStringLiteral("Salva"), {});
    button->setDefault(true);
    auto* icon = new QVIconButton({ QStringLiteral("flag"), 26, 13, QStringLiteral("Segnala") }, clock);
    auto* field = new QVMenuField(
        { { QStringLiteral("it"), QStringLiteral("Italiano") }, { QStringLiteral("en"), QStringLiteral("English") } },
        QStringLiteral("en"));
    field->setLabelText(QStringLiteral("Lingua"));
    auto* colours = new QVBarColorRow(QStringLiteral("#78A0C8"));
    for (QWidget* w : { static_cast<QWidget*>(row), static_cast<QWidget*>(button), static_cast<QWidget*>(icon),
             static_cast<QWidget*>(field), static_cast<QWidget*>(colours) })
        window.row->addWidget(w);
    window.show();
    // Qt keeps the interface and hands out the same one for the same object, so it must not be
    // deleted here.
    const auto heard = [](QObject* object) { return QAccessible::queryAccessibleInterface(object); };

    QAccessibleInterface* toggle = heard(row->toggle());
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->role(), QAccessible::CheckBox);
    EXPECT_EQ(toggle->text(QAccessible::Name), QStringLiteral("Suoni"));
    EXPECT_TRUE(toggle->state().checkable);
    EXPECT_TRUE(toggle->state().checked);
    EXPECT_TRUE(toggle->state().focusable);
    // The screen reader's own action does what a click does.
    ASSERT_NE(toggle->actionInterface(), nullptr);
    // The switch starts checked, so one toggle turns it off. The same interface must then report
    // the new state, so the state has to be read live.
    toggle->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_FALSE(row->toggle()->isOn());
    EXPECT_FALSE(toggle->state().checked);

    QAccessibleInterface* save = heard(button);
    EXPECT_EQ(save->role(), QAccessible::Button);
    EXPECT_EQ(save->text(QAccessible::Name), QStringLiteral("Salva"));
    EXPECT_TRUE(save->state().defaultButton);
    // The interface was fetched before the label changed, so it must not hold on to the old name.
    button->setLabel(QStringLiteral("Salvato"));
    EXPECT_EQ(save->text(QAccessible::Name), QStringLiteral("Salvato"));

    EXPECT_EQ(heard(icon)->role(), QAccessible::Button);
    EXPECT_EQ(heard(icon)->text(QAccessible::Name), QStringLiteral("Segnala"));

    QAccessibleInterface* menu = heard(field);
    EXPECT_EQ(menu->role(), QAccessible::ComboBox);
    EXPECT_EQ(menu->text(QAccessible::Name), QStringLiteral("Lingua"));
    // The value heard is the choice's title, not its identifier "en".
    EXPECT_EQ(menu->text(QAccessible::Value), QStringLiteral("English"));
    EXPECT_TRUE(menu->state().collapsed);

    // The swatches are radio buttons named by their colours, the chosen one checked.
    QList<QAccessibleInterface*> swatches;
    // Children are found in the order they were added, which has to be the order of the options
    // for the comparison by index below. The size check catches any further control in the row.
    for (KitControl* control : colours->findChildren<KitControl*>())
        swatches.append(heard(control));
    ASSERT_EQ(swatches.size(), QVBarColorRow::options().size());
    for (qsizetype i = 0; i < swatches.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(swatches[i]->role(), QAccessible::RadioButton);
        EXPECT_EQ(swatches[i]->text(QAccessible::Name), QVBarColorRow::options()[i].name);
        EXPECT_EQ(swatches[i]->state().checked, QVBarColorRow::options()[i].hex == QStringLiteral("#78A0C8"));
    }
}

TEST(KitKeyboard, AClosedMenuFieldStepsItsChoiceAndAnOpenOneMovesThroughItsRows)
{
    KeyWindow window;
    auto* field = new QVMenuField(
        { { QStringLiteral("a"), QStringLiteral("Alfa") }, { QStringLiteral("b"), QStringLiteral("Beta") },
            { QStringLiteral("c"), QStringLiteral("Gamma") } },
        QStringLiteral("a"));
    window.row->addWidget(field);
    window.show();
    QList<QVariant> picked;
    QObject::connect(field, &QVMenuField::picked, [&](const QVariant& v) { picked.append(v); });
    field->setFocus(Qt::TabFocusReason);
    // On a closed field the arrow picks at once: the selection goes from "a" to "b" and is
    // reported.
    keyTo(field, Qt::Key_Down);
    EXPECT_EQ(field->selection().toString(), QStringLiteral("b"));
    keyTo(field, Qt::Key_Space);
    ASSERT_TRUE(field->isOpen());
    EXPECT_EQ(field->keyRow(), 1) << "the open list starts at the choice";
    // The list never takes the focus: its keys come to it from the field that keeps it.
    keyTo(field, Qt::Key_Down);
    EXPECT_EQ(field->keyRow(), 2);
    keyTo(field, Qt::Key_Down);
    EXPECT_EQ(field->keyRow(), 2) << "the last row stops the arrow";
    keyTo(field, Qt::Key_Return);
    EXPECT_FALSE(field->isOpen());
    EXPECT_EQ(field->selection().toString(), QStringLiteral("c"));
    // Only two picks: "b" from the arrow on the closed field and "c" from Return. Moving through
    // the open rows reports nothing until one is picked.
    EXPECT_EQ(picked, (QList<QVariant> { QStringLiteral("b"), QStringLiteral("c") }));
    keyTo(field, Qt::Key_Space);
    ASSERT_TRUE(field->isOpen());
    keyTo(field, Qt::Key_Escape);
    // Runs the pending events before the check, so the popover may finish closing in a later turn.
    QApplication::processEvents();
    EXPECT_FALSE(field->isOpen());
}

TEST(KitKeyboard, ArrowsMoveThroughTheActionMenuSkippingDisabledItemsAndReturnPicks)
{
    QList<QVActionMenuItem> items;
    // The first entry names the pair type, and the plain braces after it are read as the same
    // type.
    for (const auto& [title, disabled] :
        { std::pair { "Rinomina", false }, { "Estrai", true }, { "Elimina", false } }) {
        QVActionMenuItem item;
        item.title = QString::fromUtf8(title);
        item.icon = QStringLiteral("pencil");
        item.disabled = disabled;
        items.append(item);
    }
    QString picked;
    QVActionMenuView view(
        items, [&](const QVActionMenuItem& item) { picked = item.title; }, true, Scheduler::main());
    // With no row highlighted yet, the first Down reaches "Rinomina"; the second passes the
    // disabled "Estrai" and lands on "Elimina". The view is never shown, so the keys go to it
    // directly.
    keyTo(&view, Qt::Key_Down);
    keyTo(&view, Qt::Key_Down);
    keyTo(&view, Qt::Key_Return);
    EXPECT_EQ(picked, QStringLiteral("Elimina"));
}

// Rows a view paints itself (the action menu, the menu field's open list, the language list) are each heard as a
// child of the view with its role, name and state; the row the arrows reach is the focused one, as it is drawn.
TEST(KitKeyboard, PaintedRowsAreHeardAsChildrenAndTheHighlightedOneHasTheFocus)
{
    KeyWindow window;
    QList<QVActionMenuItem> items;
    for (const auto& [title, disabled] :
        { std::pair { "Rinomina", false }, { "Estrai", true }, { "Elimina", false } }) {
        QVActionMenuItem item;
        item.title = QString::fromUtf8(title);
        item.icon = QStringLiteral("pencil");
        item.disabled = disabled;
        items.append(item);
    }
    auto* menu = new QVActionMenuView(
        items, [](const QVActionMenuItem&) {}, true, Scheduler::main());
    auto* field = new QVMenuField(
        { { QStringLiteral("a"), QStringLiteral("Alfa") }, { QStringLiteral("b"), QStringLiteral("Beta") } },
        QStringLiteral("b"));
    auto* languages = new LanguageChoiceList(QStringLiteral("Lingua"),
        { { QStringLiteral("it"), QStringLiteral("Italiano") }, { QStringLiteral("en"), QStringLiteral("English") } },
        QStringLiteral("it"), [](const QString&) {});
    for (QWidget* w : { static_cast<QWidget*>(menu), static_cast<QWidget*>(field), static_cast<QWidget*>(languages) })
        window.row->addWidget(w);
    window.show();
    // The menu field's list is its popover's, open only for its case: an open popover takes the arrows.
    const auto openField = [&]() -> QWidget* {
        field->setFocus(Qt::TabFocusReason);
        keyTo(field, Qt::Key_Space);
        return field->isOpen() ? static_cast<KitPopover*>(field->list())->content() : nullptr;
    };

    // What one painted list must tell a screen reader once a single arrow key has been sent.
    struct Case {
        const char* name;
        std::function<QWidget*()> view; // the widget whose children the rows are
        QAccessible::Role role;
        QAccessible::Role rowRole;
        QStringList rows;
        std::function<void()> arrow; // the key that moves the highlight, sent where it goes
        int highlighted; // the row it moves to
        std::optional<int> checked; // the row whose check shows, when the rows have checks
        // Matches no row, so by default every row is expected to be enabled.
        int disabled = -1;
    };
    // Highlight and check are kept apart on purpose of the comparison: in the language list Down
    // moves the highlight from 0 to 1 while the check stays on 0, and in the menu field Up moves
    // it from 1 to 0 while the check stays on 1. The menu field comes last because nothing closes
    // its popover afterwards.
    const Case cases[] = {
        { "action menu", [&] { return menu; }, QAccessible::PopupMenu, QAccessible::MenuItem,
            { QStringLiteral("Rinomina"), QStringLiteral("Estrai"), QStringLiteral("Elimina") },
            [&] { keyTo(menu, Qt::Key_Down); }, 0, std::nullopt, 1 },
        { "language list", [&] { return languages->column(); }, QAccessible::List, QAccessible::RadioButton,
            { QStringLiteral("Italiano"), QStringLiteral("English") }, [&] { keyTo(languages, Qt::Key_Down); }, 1, 0 },
        { "menu field", openField, QAccessible::List, QAccessible::ListItem,
            { QStringLiteral("Alfa"), QStringLiteral("Beta") }, [&] { keyTo(field, Qt::Key_Up); }, 0, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* view = c.view();
        ASSERT_NE(view, nullptr);
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->role(), c.role);
        ASSERT_EQ(list->childCount(), c.rows.size());
        // Sent before the rows are read, since the focused state below depends on it.
        c.arrow();
        for (int i = 0; i < c.rows.size(); ++i) {
            SCOPED_TRACE(i);
            QAccessibleInterface* row = list->child(i);
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(row->role(), c.rowRole);
            EXPECT_EQ(row->text(QAccessible::Name), c.rows[i]);
            EXPECT_EQ(row->parent(), list);
            // Parent and index must lead back to the same place, so a reader can walk from a row
            // to its list and on to the next row.
            EXPECT_EQ(list->indexOfChild(row), i);
            EXPECT_EQ(row->state().focused, i == c.highlighted);
            EXPECT_EQ(row->state().disabled, i == c.disabled);
            // An empty optional equals no index, so all rows of the action menu must be unchecked.
            EXPECT_EQ(row->state().checked, c.checked == i);
            EXPECT_FALSE(row->rect().isEmpty());
            EXPECT_EQ(list->child(i), row) << "a row keeps its interface";
        }
        // Asked from the list's side, the focus must be on the very row that called itself
        // focused.
        EXPECT_EQ(list->focusChild(), list->child(c.highlighted));
    }
}

TEST(KitKeyboard, StepRowSkipsWhatCannotBePickedAndStopsAtTheEnds)
{
    // Makes rows 0, 2 and 4 of five pickable, so a single step has to pass over an odd row.
    const auto even = [](int row) { return row % 2 == 0; };
    struct Case {
        const char* name;
        int current, count, step;
        int expected;
    };
    // A current row of -1 means none: going down then starts at 0, going up at the last row, 4.
    // From 0 a step down passes 1 and gives 2. Where no pickable row lies ahead the current one is
    // kept, so 4 stays 4, and an empty list stays at -1.
    const QList<Case> cases {
        { "down from none", -1, 5, 1, 0 },
        { "up from none", -1, 5, -1, 4 },
        { "down over a row", 0, 5, 1, 2 },
        { "down at the end", 4, 5, 1, 4 },
        { "up at the start", 0, 5, -1, 0 },
        { "empty list", -1, 0, 1, -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KitFocus::stepRow(c.current, c.count, c.step, even), c.expected);
    }
}

} // namespace
