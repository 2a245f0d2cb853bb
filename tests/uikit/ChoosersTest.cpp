// The settings choosers, the popover they open, the toggle style, and what dismisses floating panels.
#include "uikit/ChangePopoverButton.h"
#include "uikit/QVBarColorRow.h"
#include "uikit/KitPopover.h"
#include "uikit/KitText.h"
#include "uikit/LanguageChoiceList.h"
#include "uikit/OutsideClickMonitor.h"
#include "uikit/OutsideClickWatcher.h"
#include "uikit/PopoverLook.h"
#include "uikit/QVActionMenuPanel.h"
#include "uikit/QVButton.h"
#include "uikit/QVM3Switch.h"
#include "uikit/QVMenuField.h"
#include "uikit/QVPanelPickerRow.h"
#include "uikit/QVPanelToggle.h"
#include "uikit/QVToggle.h"
#include "uikit/StillScheduler.h"

#include "core/L10nState.h"
#include "core/Localization.h"
#include "platform/InputMonitor.h"
#include "support/LogLines.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

void click(QWidget* widget, QPointF at)
{
    for (QEvent::Type type : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease }) {
        QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton,
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
}

void press(QWidget* widget, QPointF at)
{
    QMouseEvent event(
        QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// The global monitor of a desktop where a test decides when the user presses a button elsewhere.
class ScriptedInputMonitor final : public InputMonitor {
public:
    bool isAvailable() const override { return true; }
    QString unavailableReason() const override { return {}; }
    bool start() override
    {
        ++starts;
        return startable;
    }
    void stop() override { ++stops; }
    void pressAt(QPoint global)
    {
        QCursor::setPos(global);
        Q_EMIT mouseDown(1);
    }
    bool startable = true;
    int starts = 0;
    int stops = 0;
};

LanguageChoiceLook::Options languages(int count)
{
    static const char* const codes[]
        = { "it", "en", "de", "fr", "es", "pt", "nl", "pl", "sv", "da", "fi", "no", "cs", "ro", "hu", "el" };
    LanguageChoiceLook::Options options;
    for (int i = 0; i < count; ++i)
        options.append({ QString::fromLatin1(codes[i]), QStringLiteral("Lingua ") + QString::fromLatin1(codes[i]) });
    return options;
}

// Gives the outside-click watchers a monitor for the guard's lifetime, then puts the previous one back.
class GivenOutsideClickMonitor final {
public:
    explicit GivenOutsideClickMonitor(std::shared_ptr<InputMonitor> monitor)
        : m_previous(OutsideClickMonitor::shared().setMonitor(std::move(monitor)))
    {
    }
    ~GivenOutsideClickMonitor() { (void)OutsideClickMonitor::shared().setMonitor(std::move(m_previous)); }
    Q_DISABLE_COPY_MOVE(GivenOutsideClickMonitor)

private:
    std::shared_ptr<InputMonitor> m_previous;
};

struct WindowFixture : ::testing::Test {
    std::shared_ptr<ScriptedInputMonitor> monitor = std::make_shared<ScriptedInputMonitor>();
    GivenOutsideClickMonitor guard { monitor };
    QWidget window;

    void SetUp() override
    {
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.setGeometry(20, 20, 400, 300);
        window.show();
    }
    // Queued dismissals (another program's press, the lost activation) run on the next turn.
    static void nextTurn() { QApplication::processEvents(); }
};

TEST(PopoverLook, HangsUnderItsAnchorAndStaysOnScreen)
{
    const QRectF visible(0, 0, 1000, 800);
    struct Row {
        const char* name;
        QRectF anchor;
        double x;
        double arrowX;
    };
    const QList<Row> rows = {
        { "centred", QRectF(400, 100, 80, 30), 440 - 150, 150 },
        { "near the right edge", QRectF(940, 100, 50, 30), 1000 - 300, 965 - 700 },
        { "near the left edge", QRectF(0, 100, 20, 30), 0, 10 + 9 }, // the arrow stays clear of the corner
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const PopoverLook look = PopoverLook::make(row.anchor, QSizeF(300, 120), visible);
        EXPECT_DOUBLE_EQ(look.frame.left(), row.x);
        EXPECT_DOUBLE_EQ(look.frame.top(), row.anchor.bottom()); // the arrow's tip on the anchor's bottom edge
        EXPECT_DOUBLE_EQ(look.frame.width(), 300);
        EXPECT_DOUBLE_EQ(look.frame.height(), 120 + PopoverLook::arrowHeight);
        EXPECT_DOUBLE_EQ(look.arrowX, row.arrowX);
        EXPECT_TRUE(look.shape().contains(QPointF(look.arrowX, 2)));
        EXPECT_FALSE(look.shape().contains(QPointF(2, 2))); // beside the arrow, above the body
    }
}

TEST(LanguageChoiceLook, MarksTheExactCodeAndScrollsPast260)
{
    struct Row {
        const char* name;
        int count;
        QString selected;
        int markedRow; // -1: none
    };
    const QList<Row> rows = {
        { "first chosen", 3, QStringLiteral("it"), 0 },
        { "last chosen", 3, QStringLiteral("de"), 2 },
        { "case differs", 3, QStringLiteral("EN"), -1 },
        { "unknown code", 3, QStringLiteral("xx"), -1 },
        { "fourteen languages", 14, QStringLiteral("sv"), 8 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto look = LanguageChoiceLook::make(languages(row.count), row.selected, 268, 17);
        ASSERT_EQ(look.rows.size(), row.count);
        for (int i = 0; i < row.count; ++i) {
            EXPECT_EQ(look.rows[i].selected, i == row.markedRow);
            EXPECT_EQ(look.rows[i].mark,
                i == row.markedRow ? QStringLiteral("largecircle.fill.circle") : QStringLiteral("circle"));
        }
        EXPECT_DOUBLE_EQ(look.contentHeight, row.count * 17 + (row.count - 1) * 6);
        EXPECT_DOUBLE_EQ(look.listHeight, std::min(look.contentHeight, 260.0));
        // The gap between two rows belongs to neither.
        EXPECT_EQ(look.codeAt(QPointF(100, 17 + 3)), std::nullopt);
        EXPECT_EQ(look.codeAt(QPointF(260, 23 + 8)), look.rows[1].code);
    }
}

TEST(LanguageChoiceList, APickGoesToTheCallerAndTheMarkMovesWhenItPassesTheCodeBack)
{
    QStringList picked;
    LanguageChoiceList list(QStringLiteral("Lingua con cui detti"), languages(14), QStringLiteral("it"),
        [&](const QString& code) { picked.append(code); });
    list.setAttribute(Qt::WA_DontShowOnScreen);
    list.resize(268, 400);
    list.show();
    QApplication::sendPostedEvents();
    // Fourteen rows scroll inside a list of at most 260.
    EXPECT_EQ(list.scrollArea()->height(), 260);
    EXPECT_GT(list.scrollArea()->verticalScrollBar()->maximum(), 0);
    const auto look = list.look();
    click(list.column(), look.rows[1].rect.center());
    EXPECT_EQ(picked, QStringList { QStringLiteral("en") });
    EXPECT_EQ(list.selected(), QStringLiteral("it")); // the list keeps no choice of its own
    // Picking the row that is already chosen still reports it.
    click(list.column(), look.rows[0].rect.center());
    EXPECT_EQ(picked.size(), 2);
    list.setSelected(QStringLiteral("en"));
    EXPECT_TRUE(list.look().rows[1].selected);
    EXPECT_FALSE(list.look().rows[0].selected);
    // Three languages need no scrolling: the list is as high as its rows.
    LanguageChoiceList shortList(
        QStringLiteral("Lingua dell'interfaccia"), languages(3), QStringLiteral("en"), {});
    EXPECT_EQ(shortList.scrollArea()->height(), int(std::ceil(shortList.look().contentHeight)));
}

TEST_F(WindowFixture, AChangeButtonOpensItsContentBelowItselfUntilPressedAgain)
{
    QStringList picked;
    auto* change = new ChangePopoverButton(
        QStringLiteral("Modifica"),
        [&] {
            return new LanguageChoiceList(QStringLiteral("Lingua con cui detti"), languages(3), QStringLiteral("it"),
                [&](const QString& code) { picked.append(code); });
        },
        &window);
    change->move(50, 40);
    change->show();
    QVButton* button = change->button();
    EXPECT_EQ(button->look().fill, ButtonLook::soft(QVTheme(QVTheme::schemeOf(button)), false, {}).fill);
    click(button, QPointF(5, 5));
    ASSERT_TRUE(change->isOpen());
    KitPopover* popover = change->popover();
    EXPECT_TRUE(popover->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_EQ(popover->width(), 300);
    const QPoint buttonBottom = button->mapToGlobal(QPoint(0, button->height()));
    EXPECT_EQ(popover->y(), buttonBottom.y()); // the arrow's tip on the button's bottom edge
    auto* content = popover->content();
    EXPECT_EQ(content->x(), 16);
    EXPECT_EQ(content->width(), 300 - 32);
    EXPECT_EQ(content->y(), 16 + int(PopoverLook::arrowHeight));
    EXPECT_EQ(popover->height(), content->geometry().bottom() + 1 + 16);
    // A pick inside leaves it open; the caller stores the code.
    auto* list = static_cast<LanguageChoiceList*>(content);
    click(list->column(), list->look().rows[2].rect.center());
    EXPECT_EQ(picked, QStringList { QStringLiteral("de") });
    EXPECT_TRUE(change->isOpen());
    // The button pressed again closes it (its press is not a click outside).
    click(button, QPointF(5, 5));
    EXPECT_FALSE(change->isOpen());
    // Reopened, it builds its content anew.
    click(button, QPointF(5, 5));
    ASSERT_TRUE(change->isOpen());
    EXPECT_NE(change->popover()->content(), nullptr);
    change->setOpen(false);
}

TEST_F(WindowFixture, APopoverClosesOnClicksOutsideItInThisProgramOrAnother)
{
    auto* change = new ChangePopoverButton(
        QStringLiteral("Modifica"), [] { return new QWidget; }, &window);
    change->move(50, 40);
    change->show();
    struct Row {
        const char* name;
        std::function<void(KitPopover*)> act;
        bool closes;
    };
    const QList<Row> rows = {
        { "a press in another program", [&](KitPopover*) { monitor->pressAt(QPoint(700, 550)); }, true },
        { "another program's press seen over the popover",
            [&](KitPopover* p) { monitor->pressAt(p->mapToGlobal(QPoint(150, 40))); }, false },
        { "another program's press seen over our window", [&](KitPopover*) { monitor->pressAt(QPoint(380, 300)); },
            false },
        { "a press elsewhere in our window", [&](KitPopover*) { press(&window, QPointF(300, 250)); }, true },
        { "a press inside the popover", [&](KitPopover* p) { press(p, QPointF(150, 40)); }, false },
        { "escape",
            [&](KitPopover*) {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                EXPECT_TRUE(QApplication::sendEvent(&window, &escape)); // swallowed
            },
            true },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        change->setOpen(true);
        ASSERT_TRUE(change->isOpen());
        row.act(change->popover());
        nextTurn();
        EXPECT_EQ(change->isOpen(), !row.closes);
        change->setOpen(false);
        nextTurn();
    }
    EXPECT_GE(monitor->starts, 1);
    EXPECT_EQ(monitor->stops, 0); // shared with the dictation shortcut: left running
}

// Whether the desktop's monitor cannot start or the start gave none, the panels say once per run that presses in
// other programs leave them open; a panel made with none given watches no monitor at all.
TEST_F(WindowFixture, AMissingGlobalMonitorIsLoggedOnceNotAtEveryPanel)
{
    monitor->startable = false;
    auto* change = new ChangePopoverButton(
        QStringLiteral("Modifica"), [] { return new QWidget; }, &window);
    change->show();
    const QString line = QStringLiteral("ui: i clic in altri programmi non chiudono i pannelli");
    const struct {
        const char* name;
        std::shared_ptr<InputMonitor> given;
        int starts;
        bool pressElsewhereCloses; // the scripted monitor reports presses even when it could not start
    } rows[] = {
        { "a monitor that cannot start", monitor, 3, true },
        { "none given", nullptr, 0, false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const GivenOutsideClickMonitor given(row.given);
        monitor->starts = 0;
        for (int i = 0; i < 3; ++i) {
            change->setOpen(true);
            monitor->pressAt(QPoint(700, 550));
            nextTurn();
            EXPECT_EQ(change->isOpen(), !row.pressElsewhereCloses);
            change->setOpen(false);
            nextTurn();
        }
        EXPECT_EQ(monitor->starts, row.starts);
    }
    EXPECT_EQ(loggedLinesWith(line).size(), 1);
}

TEST_F(WindowFixture, TheActionMenuClosesOnAPressInAnotherProgram)
{
    auto* anchor = new QWidget(&window);
    anchor->setGeometry(300, 10, 30, 30);
    anchor->show();
    auto& panel = QVActionMenuPanel::shared();
    int closes = 0;
    QVActionMenuItem item;
    item.title = QStringLiteral("Rinomina");
    panel.present(
        { item }, anchor, [&] { ++closes; }, Scheduler::main());
    ASSERT_TRUE(panel.isOpen());
    // Seen over the menu itself: a press of ours, which the menu's rows handle.
    monitor->pressAt(panel.panel()->mapToGlobal(panel.panel()->look().rows[0].rect.center().toPoint()));
    nextTurn();
    EXPECT_TRUE(panel.isOpen());
    monitor->pressAt(QPoint(700, 550));
    EXPECT_TRUE(panel.isOpen()); // closed on the next turn, like the program's deactivation
    nextTurn();
    EXPECT_FALSE(panel.isOpen());
    EXPECT_EQ(closes, 1);
    // A press on the anchor is its button's own toggle, not a click outside.
    panel.present(
        { item }, anchor, [&] { ++closes; }, Scheduler::main());
    press(anchor, QPointF(5, 5));
    nextTurn();
    EXPECT_TRUE(panel.isOpen());
    panel.close();
    EXPECT_EQ(closes, 2);
}

TEST(MenuFieldLook, TheFieldAndItsListGrowWithTheirLabels)
{
    struct Row {
        const char* name;
        double label;
        double face;
    };
    // padding 14, spacing 12, spacer 10, spacing 12, chevron 10, padding 14: 72 beside the label.
    for (const Row& row : { Row { "short", 20, 130 }, Row { "just fits", 58, 130 }, Row { "long", 300, 372 } }) {
        SCOPED_TRACE(row.name);
        EXPECT_DOUBLE_EQ(MenuFieldLook::faceWidth(row.label), row.face);
    }
    // The list: padding 6, row padding 10, the label, the check with the space before it (20).
    EXPECT_DOUBLE_EQ(MenuFieldLook::listWidth({ 40, 60 }), 200);
    EXPECT_DOUBLE_EQ(MenuFieldLook::listWidth({ 40, 400 }), 6 + 10 + 400 + 20 + 10 + 6);
    EXPECT_DOUBLE_EQ(MenuFieldLook::listWidth({}), 200);
}

TEST_F(WindowFixture, AMenuFieldOpensItsListInAPopoverBelowItself)
{
    const QString longLabel = QStringLiteral("Una scelta dal nome lunghissimo che non sta in duecento punti");
    auto* field = new QVMenuField({ { 1, QStringLiteral("Uno") }, { 2, longLabel } }, 2, &window);
    field->move(40, 40);
    field->show();
    EXPECT_GT(field->sizeHint().width(), 130); // grows to show its long label on one line
    field->setOpen(true);
    ASSERT_TRUE(field->isOpen());
    auto* popover = qobject_cast<KitPopover*>(field->list());
    ASSERT_NE(popover, nullptr);
    EXPECT_GT(popover->width(), 200); // as wide as its widest row
    EXPECT_EQ(popover->y(), field->mapToGlobal(QPoint(0, field->height())).y());
    // A press in another program closes it, as a press elsewhere in our window does.
    monitor->pressAt(QPoint(700, 550));
    nextTurn();
    EXPECT_FALSE(field->isOpen());
    field->setOpen(true);
    press(&window, QPointF(380, 280));
    EXPECT_FALSE(field->isOpen());
    // A press on the field itself is its own toggle.
    field->setOpen(true);
    press(field, QPointF(5, 5));
    nextTurn();
    EXPECT_TRUE(field->isOpen());
    field->setOpen(false);
}

// Sets the UI language for a test and puts the previous one back.
class LanguageGuard {
public:
    explicit LanguageGuard(const QString& code)
        : m_previous(L10nState::shared().lang())
    {
        setAppLanguage(code);
        QApplication::processEvents();
    }
    ~LanguageGuard()
    {
        setAppLanguage(m_previous);
        QApplication::processEvents();
    }

private:
    QString m_previous;
};

TEST(PanelRows, TheColourRowFollowsItsValueAndTheLanguage)
{
    const auto& options = QVBarColorRow::options(); // named in the language of their first use
    const QString firstName = options[0].name;
    LanguageGuard italian(QStringLiteral("it"));
    QVBarColorRow row(QStringLiteral("#123456"));
    EXPECT_EQ(row.title(), QStringLiteral("Colore"));
    EXPECT_TRUE(row.caption().isEmpty()); // not one of the options: no caption
    QString written;
    QObject::connect(&row, &QVBarColorRow::chosen, [&](const QString& hex) { written = hex; });
    row.choose(options[1].hex);
    EXPECT_EQ(written, QStringLiteral("#78A0C8"));
    EXPECT_EQ(row.caption(), options[1].name); // the caption names the new choice at once
    {
        LanguageGuard english(QStringLiteral("en"));
        EXPECT_EQ(row.title(), QStringLiteral("Colour"));
        EXPECT_EQ(QVBarColorRow::options()[0].name, firstName);
        EXPECT_EQ(row.caption(), options[1].name);
    }
    EXPECT_EQ(row.title(), QStringLiteral("Colore"));
}

TEST(PanelRows, TheLearnMoreWordsFollowTheLanguageAndNeedACaption)
{
    LanguageGuard italian(QStringLiteral("it"));
    QVPanelRow withCaption({ QStringLiteral("Suoni"), QStringLiteral("Un suono breve."), {}, true }, nullptr);
    QVPanelRow withoutCaption({ QStringLiteral("Suoni"), {}, {}, true }, nullptr);
    EXPECT_EQ(withCaption.shownLearnMore(), QStringLiteral("Scopri di più →"));
    EXPECT_TRUE(withoutCaption.shownLearnMore().isEmpty());
    LanguageGuard english(QStringLiteral("en"));
    EXPECT_EQ(withCaption.shownLearnMore(), QStringLiteral("Learn more →"));
    EXPECT_TRUE(withoutCaption.shownLearnMore().isEmpty());
}

TEST_F(WindowFixture, APickerRowIsARowWithAClosedMenuFieldThatWritesThePick)
{
    auto* row = new QVPanelPickerRow(
        { QStringLiteral("Lingua"), QStringLiteral("Per le nuove dettature."), QStringLiteral("gearshape"), false },
        QStringLiteral("en"),
        { { QStringLiteral("it"), QStringLiteral("Italiano") }, { QStringLiteral("en"), QStringLiteral("English") } },
        &window);
    row->resize(380, row->sizeHint().height());
    row->show();
    EXPECT_EQ(row->title(), QStringLiteral("Lingua"));
    EXPECT_EQ(row->caption(), QStringLiteral("Per le nuove dettature."));
    QVMenuField* field = row->menuField();
    EXPECT_FALSE(field->isOpen());
    EXPECT_EQ(field->look().label, QStringLiteral("English"));
    QVariant written;
    QObject::connect(field, &QVMenuField::picked, [&](const QVariant& v) { written = v; });
    field->setOpen(true);
    field->pick(0);
    EXPECT_EQ(written, QVariant(QStringLiteral("it")));
    EXPECT_FALSE(field->isOpen());
    // The field sits at the row's right end, inside its padding of 20.
    EXPECT_EQ(field->geometry().right(), row->width() - 1 - 20);
}

TEST(PanelRows, ARowIsMeasuredToItsControlsShapeNotToTheRoomAroundIt)
{
    // Padding 20 and 15, spacing 14: a one-line toggle row is as high as the 26-point track plus 30,
    // the track ends 20 in from the right edge, like the control of any other row.
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* toggle = new QVPanelToggle(QStringLiteral("Avvia all'accesso"), {}, false, false, stillFrames());
    auto* picker
        = new QVPanelPickerRow({ QStringLiteral("Lingua"), {}, {}, false }, 1, { { 1, QStringLiteral("Uno") } });
    auto* colours = new QVBarColorRow(QStringLiteral("#1B1C1E"));
    layout->addWidget(toggle);
    layout->addWidget(picker);
    layout->addWidget(colours);
    page.resize(600, page.sizeHint().height());
    page.show();
    QApplication::sendPostedEvents();
    const QRect sw = toggle->toggle()->geometry();
    const QRect track
        = sw.adjusted(SwitchLook::haloRoom, SwitchLook::haloRoom, -SwitchLook::haloRoom, -SwitchLook::haloRoom);
    EXPECT_EQ(track.right(), toggle->width() - 1 - 20);
    EXPECT_EQ(track.right(), picker->menuField()->geometry().right());
    EXPECT_EQ(toggle->height(), 26 + 30);
    EXPECT_EQ(track.top(), 15);
    // The last swatch's circle ends there too (its ring overlays the padding).
    const QWidget* swatches = colours->control();
    EXPECT_EQ(swatches->mapTo(colours, QPoint(swatches->width(), 0)).x() - 4, track.right() + 1);
    // The title keeps its padding of 15 above it.
    EXPECT_EQ(toggle->findChild<KitText*>()->mapTo(toggle, QPoint(0, 0)).y() >= 15, true);
    page.hide();
}

TEST(ToggleStyle, TheLabelOnTheLeftTheStyledSwitchOnTheRight)
{
    struct Row {
        const char* name;
        QVToggleStyle style;
        double track;
        QColor on;
    };
    const QVTheme theme(ColorScheme::light);
    const QList<Row> rows = {
        { "regular with icons", { QVToggleStyle::Size::regular, true, std::nullopt }, 46, theme.accent() },
        { "compact tinted", { QVToggleStyle::Size::compact, false, QColor(229, 72, 77) }, 38, QColor(229, 72, 77) },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QVToggle toggle(QStringLiteral("Suoni"), true, row.style, stillFrames());
        QVTheme::setScheme(&toggle, ColorScheme::light);
        toggle.setAttribute(Qt::WA_DontShowOnScreen);
        toggle.resize(320, 40);
        toggle.show();
        QApplication::sendPostedEvents();
        const SwitchLook look = toggle.control()->targetLook();
        EXPECT_DOUBLE_EQ(look.width, row.track);
        EXPECT_EQ(look.trackFill, row.on);
        EXPECT_EQ(look.symbol.isEmpty(), !row.style.showsIcons);
        EXPECT_EQ(toggle.label()->x(), 0);
        // The switch sits at the right end, its track clear of the label by at least 8.
        const QRect sw = toggle.control()->geometry();
        EXPECT_EQ(sw.right(), toggle.width() - 1);
        EXPECT_GE(sw.left() + SwitchLook::haloRoom - toggle.label()->geometry().right() - 1, 8);
        // Only the switch takes the press.
        QList<bool> toggles;
        QObject::connect(&toggle, &QVToggle::toggled, [&](bool on) { toggles.append(on); });
        click(toggle.label(), QPointF(3, 3));
        EXPECT_TRUE(toggle.isOn());
        click(toggle.control(), QPointF(sw.width() / 2.0, sw.height() / 2.0));
        EXPECT_FALSE(toggle.isOn());
        EXPECT_EQ(toggles, QList<bool> { false });
    }
}

} // namespace
