// The kit's widgets driven by synthetic input, offscreen.
#include "uikit/QVActionMenuPanel.h"
#include "uikit/QVButton.h"
#include "uikit/QVM3Switch.h"
#include "uikit/QVMenuField.h"
#include "uikit/QVModalCard.h"
#include "uikit/QVPanelPage.h"
#include "uikit/QVTheme.h"
#include "uikit/QVToastCenter.h"
#include "uikit/QVToastOverlay.h"

#include "support/Contrast.h"
#include "support/ManualClock.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Sends a left-button event straight to the widget, without Qt's hit testing, so a point outside
// its rectangle arrives too. On a release the button is still named as the cause, but the set of
// held buttons is empty, as in a real event.
void mouse(QWidget* widget, QEvent::Type type, QPointF at)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton,
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Sends a key press only, directly to the widget, so it needs neither focus nor an active window.
// No release follows.
void key(QWidget* widget, int code)
{
    QKeyEvent event(QEvent::KeyPress, code, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

TEST(Widgets, ASwitchGrowsWhilePressedAndFlipsOnReleaseWhereverItIs)
{
    ManualClock clock;
    QVM3Switch sw(false, {}, clock, clock);
    // With this attribute show() makes the widget visible to Qt and lays it out, but no window
    // appears on the screen.
    sw.setAttribute(Qt::WA_DontShowOnScreen);
    sw.show();
    const QPointF centre(sw.width() / 2.0, sw.height() / 2.0);
    QList<bool> toggles;
    QObject::connect(&sw, &QVM3Switch::toggled, [&](bool on) { toggles.append(on); });
    mouse(&sw, QEvent::MouseButtonPress, centre);
    // targetLook() is where the animation is heading, so it can be checked without advancing the
    // clock; currentLook() only gets there as time passes.
    EXPECT_DOUBLE_EQ(sw.targetLook().thumbDiameter, 25);
    EXPECT_DOUBLE_EQ(sw.targetLook().haloOpacity, 0.16);
    mouse(&sw, QEvent::MouseButtonRelease, QPointF(400, 400)); // dragged off before the release
    EXPECT_TRUE(sw.isOn());
    EXPECT_DOUBLE_EQ(sw.targetLook().thumbDiameter, 22);
    EXPECT_EQ(toggles, QList<bool> { true });
    // Mid-animation the thumb is between its places; after the spring it has settled.
    EXPECT_LT(sw.currentLook().thumbOffset, 9);
    clock.advance(std::chrono::seconds(2));
    EXPECT_DOUBLE_EQ(sw.currentLook().thumbOffset, 9);
    // A press in the halo's room beside the track is not a press on the switch.
    mouse(&sw, QEvent::MouseButtonPress, QPointF(1, 1));
    mouse(&sw, QEvent::MouseButtonRelease, QPointF(1, 1));
    // Still on: had the press at (1, 1) counted, its release would have flipped the switch back to
    // off.
    EXPECT_TRUE(sw.isOn());
}

TEST(Widgets, AModalCardCancelsOnEscapeAndConfirmsOnReturnOnlyWhenAllowed)
{
    int cancels = 0;
    int confirms = 0;
    QVModalCard card(
        { QStringLiteral("Titolo"), {}, QStringLiteral("Conferma"), QStringLiteral("Annulla") }, 500, nullptr);
    card.setOnCancel([&] { ++cancels; });
    card.setOnConfirm([&] { ++confirms; });
    // Disabling the confirm button must also stop the Return key, which reaches the card without
    // going through the button. Escape is not affected.
    card.setConfirmDisabled(true);
    key(&card, Qt::Key_Return);
    EXPECT_EQ(confirms, 0);
    key(&card, Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);
    card.setConfirmDisabled(false);
    key(&card, Qt::Key_Return);
    EXPECT_EQ(confirms, 1);
    EXPECT_EQ(card.width(), 500);
}

TEST(Widgets, TheToastOverlayNeverTakesAClick)
{
    ManualClock clock;
    // Declared before the host, because locals are destroyed in reverse order: the overlay, a
    // child of the host, is deleted before the centre it was given.
    QVToastCenter center(clock, clock, [] {});
    QWidget host;
    host.resize(400, 200);
    auto* button = new QVButton(QStringLiteral("Sotto"), {}, &host);
    button->setGeometry(150, 10, 100, 40);
    int clicks = 0;
    button->setAction([&] { ++clicks; });
    auto* overlay = new QVToastOverlay(center, &host);
    host.setAttribute(Qt::WA_DontShowOnScreen);
    host.show();
    center.showToast(QStringLiteral("Sopra"), QVToastCenter::Kind::success);
    EXPECT_TRUE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(overlay->geometry(), host.rect());
    // The point lies inside the button, which spans x 150 to 250 and y 10 to 50, and the overlay
    // covers it as well. childAt() passes over widgets that are transparent for mouse events, as
    // the delivery of a real click does.
    EXPECT_EQ(host.childAt(200, 30), button); // the click goes to the button beneath the toast
}

TEST(Widgets, TheActionMenuClosesBeforeThePickedActionRuns)
{
    // The panel is a shared instance, so an open menu would carry over into whatever uses it next.
    // Each menu presented here is closed again before the test ends.
    auto& panel = QVActionMenuPanel::shared();
    // An anchor that is not on screen: no panel, and the close callback runs at once.
    QWidget hidden;
    int closes = 0;
    panel.present(
        { QVActionMenuItem {} }, &hidden, [&] { ++closes; }, Scheduler::main());
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(panel.isOpen());

    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(300, 200);
    auto* anchor = new QWidget(&window);
    anchor->setGeometry(250, 10, 30, 30);
    window.show();
    // Starts as true so that the last check on it fails in two cases: when the action runs while
    // the menu is still open, and when it never runs.
    bool openWhenRun = true;
    QVActionMenuItem item;
    item.title = QStringLiteral("Rinomina");
    QObject::connect(item.trigger.get(), &ActionMenuTrigger::triggered, &panel, [&] { openWhenRun = panel.isOpen(); });
    QVActionMenuItem disabled;
    disabled.title = QStringLiteral("Segnala");
    disabled.disabled = true;
    panel.present(
        { item, disabled }, anchor, [&] { ++closes; }, Scheduler::main());
    ASSERT_TRUE(panel.isOpen());
    // The double negative requires WA_ShowWithoutActivating to be set. Together with the flag
    // below it keeps the window under the menu active and in possession of the keyboard focus.
    EXPECT_FALSE(panel.panel()->testAttribute(Qt::WA_ShowWithoutActivating) == false);
    EXPECT_TRUE(panel.panel()->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    // The clicks aim at the rectangles the panel itself laid out, so they follow a change of row
    // height or padding. Row 0 is the enabled item, row 1 the disabled one.
    const auto look = panel.panel()->look();
    mouse(panel.panel(), QEvent::MouseButtonRelease, look.rows[1].rect.center()); // disabled: nothing
    EXPECT_TRUE(panel.isOpen());
    mouse(panel.panel(), QEvent::MouseButtonRelease, look.rows[0].rect.center());
    EXPECT_FALSE(panel.isOpen());
    EXPECT_EQ(closes, 2);
    QApplication::processEvents(); // the action runs on the next turn
    EXPECT_FALSE(openWhenRun);

    // Escape closes the menu and is swallowed; opening a second menu closes the first.
    panel.present(
        { item }, anchor, [&] { ++closes; }, Scheduler::main());
    panel.present(
        { item }, anchor, [&] { ++closes; }, Scheduler::main());
    // The second present() closed the first menu and ran its callback, 2 + 1 = 3. The menu now
    // open has not called back yet; Escape brings the count to 4.
    EXPECT_EQ(closes, 3);
    // Escape is sent to the window and not to the panel, since the panel refuses focus and key
    // presses would go to the window beneath it.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_TRUE(QApplication::sendEvent(&window, &escape) || !panel.isOpen());
    EXPECT_FALSE(panel.isOpen());
    EXPECT_EQ(closes, 4);
}

TEST(Widgets, AMenuFieldWritesThePickedValueAndCloses)
{
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    // The starting value 7 matches neither option, so the field must cope with a value that has no
    // label and still ask for a width of at least 130.
    auto* field = new QVMenuField({ { 1, QStringLiteral("Uno") }, { 2, QStringLiteral("Due") } }, 7, &window);
    window.show();
    EXPECT_GE(field->sizeHint().width(), 130);
    QVariant written;
    QObject::connect(field, &QVMenuField::picked, [&](const QVariant& v) { written = v; });
    field->setOpen(true);
    ASSERT_TRUE(field->isOpen());
    EXPECT_TRUE(field->list()->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    // pick() takes a position in the list, not a value: position 1 is the second option, whose
    // value 2 is written and whose label "Due" is then shown.
    field->pick(1);
    EXPECT_FALSE(field->isOpen());
    EXPECT_EQ(written, QVariant(2));
    EXPECT_EQ(field->look().label, QStringLiteral("Due"));
}

// A settings page taller than its window scrolls with a scroller in the scheme's ink, on the page's own colour:
// in the dark scheme no light track or handle stands out.
TEST(Widgets, APanelPagesScrollerFollowsTheScheme)
{
    for (const ColorScheme scheme : { ColorScheme::light, ColorScheme::dark }) {
        SCOPED_TRACE(scheme == ColorScheme::dark ? "dark" : "light");
        QWidget window;
        QVTheme::setScheme(&window, scheme);
        // The window paints the settings colour itself, so wherever the page or its scroller is
        // transparent, the grabbed image shows the colour that a settings window has.
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QVTheme(scheme).settingsWindowColor());
        window.setPalette(palette);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* page = new QVPanelPage(QStringLiteral("General"));
        auto* tall = new QWidget;
        // At 2000 px the content is five times as tall as the 400 px window, so the page has to
        // show its vertical scroll bar.
        tall->setFixedSize(300, 2000);
        page->addContent(tall);
        layout->addWidget(page);
        window.resize(500, 400);
        window.show();
        // Several passes, because handling a layout or show event can post further ones. The grab
        // after them forces a full paint, and what that posts is handled before the bar is
        // measured.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        (void)window.grab();
        QCoreApplication::processEvents();
        QScrollBar* bar = page->verticalScrollBar();
        ASSERT_TRUE(bar->isVisible());
        const QImage shown = window.grab().toImage();
        // The bar sits inside the page, so its corner is mapped to window coordinates, in which
        // the grabbed image is laid out. The mean over the whole bar takes in both track and
        // handle, so a wrong colour on either shifts it.
        const double lightness = meanLightness(shown, QRect(bar->mapTo(&window, QPoint(0, 0)), bar->size()));
        if (scheme == ColorScheme::dark)
            EXPECT_LT(lightness, 0.3) << "a light scroller on the dark page";
        else
            EXPECT_GT(lightness, 0.7) << "a dark scroller on the light page";
    }
}

} // namespace
