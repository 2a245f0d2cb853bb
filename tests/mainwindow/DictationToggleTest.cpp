// The top bar's dictation pill: its look for each state, the user's switch through the program's
// global switch with its toast, and following changes made elsewhere without one.
#include "core/Localization.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "mainwindow/DictationToggleLook.h"
#include "mainwindow/QVDictationToggle.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "support/DesktopTestHelpers.h"
#include "uikit/KitPaint.h"
#include "uikit/QVM3Switch.h"
#include "uikit/QVToastCenter.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// Checks the look as plain data, without a widget: the same theme and state give the texts and
// colours for both languages.
TEST(DictationToggleLook, TextsAndColoursOfEachState)
{
    const QVTheme dark(ColorScheme::dark);
    const struct {
        const char* language;
        bool on;
        const char* label;
        const char* tooltip;
        const char* value;
        const char* toast;
    } rows[] = {
        { "it", true, "Attivo", "Quenvale è attivo — clicca per mettere in pausa la dettatura", "attiva",
            "Quenvale è attivo" },
        { "it", false, "In pausa", "Quenvale è in pausa — clicca per riattivare la dettatura", "in pausa",
            "Quenvale è in pausa" },
        { "en", true, "Active", "Quenvale is active — click to pause dictation", "active", "Quenvale is on" },
        { "en", false, "Paused", "Quenvale is paused — click to resume dictation", "paused", "Quenvale is off" },
    };
    for (const auto& row : rows) {
        // Names the language and state in a failure, since the checks below are shared by the four
        // rows.
        SCOPED_TRACE(std::string(row.language) + (row.on ? " on" : " off"));
        // Must come before make, which takes its texts from the language in force at that moment.
        setAppLanguage(QString::fromLatin1(row.language));
        const DictationToggleLook look = DictationToggleLook::make(dark, row.on);
        // The expected texts hold characters such as è and the long dash, so they are read as
        // UTF-8; the language codes are plain ASCII.
        EXPECT_EQ(look.label, QString::fromUtf8(row.label));
        EXPECT_EQ(look.tooltip, QString::fromUtf8(row.tooltip));
        EXPECT_EQ(look.accessibleValue, QString::fromUtf8(row.value));
        EXPECT_EQ(look.toast, QString::fromUtf8(row.toast));
        // On, the label has the full success colour over a 12% wash of it. Off, it has the text
        // colour at 40% over the divider colour.
        EXPECT_EQ(look.labelColor, row.on ? dark.success() : dark.textAt(0.40));
        EXPECT_EQ(look.fill, row.on ? KitPaint::withOpacity(dark.success(), 0.12) : dark.divider());
    }
    // This test has no fixture to restore the language, and the tests below expect Italian texts.
    setAppLanguage(QStringLiteral("it"));
}

TEST(QVDictationToggle, TheUsersSwitchGoesThroughTheGlobalSwitchAndShowsItsToast)
{
    // Absent setting: active.
    std::vector<bool> calls;
    QVDictationToggle toggle(UserDefaults::standard(), Scheduler::main(), [&](bool on) {
        calls.push_back(on);
        // As the program's switch does: store, then tell everyone.
        setDictationEnabled(UserDefaults::standard(), on);
    });
    // The widget gets its real size first, because the click is aimed at the centre of the switch
    // as laid out.
    toggle.resize(toggle.sizeHint());
    toggle.show();
    EXPECT_TRUE(toggle.isOn());
    EXPECT_EQ(toggle.look().label, QStringLiteral("Attivo"));

    // A click on the switch's track.
    QTest::mouseClick(toggle.switchControl(), Qt::LeftButton, {}, toggle.switchControl()->rect().center());
    // The callback is given the new state, not the one before the click.
    ASSERT_EQ(calls, std::vector<bool>({ false }));
    EXPECT_FALSE(toggle.isOn());
    // The fallback is true, so false can come only from a stored value: the callback did write the
    // setting.
    EXPECT_FALSE(defaultsBool(UserDefaults::standard(), SettingsKeys::dictationEnabled.name(), true));
    EXPECT_EQ(QVToastCenter::shared().text(), QStringLiteral("Quenvale è in pausa"));
    EXPECT_EQ(QVToastCenter::shared().kind(), QVToastCenter::Kind::off);
    EXPECT_EQ(toggle.toolTip(), QStringLiteral("Quenvale è in pausa — clicca per riattivare la dettatura"));
    // The notification the switch posted changes nothing more: no second call.
    pump(50);
    // Storing the setting also notifies this toggle. If it treated that notice as a user's switch,
    // it would call back again and the count would grow.
    EXPECT_EQ(calls.size(), 1u);

    toggle.setOn(true);
    // Setting the state in code takes the same path as the click: one more call and a toast of its
    // own.
    EXPECT_EQ(calls, std::vector<bool>({ false, true }));
    EXPECT_EQ(QVToastCenter::shared().text(), QStringLiteral("Quenvale è attivo"));
    EXPECT_EQ(QVToastCenter::shared().kind(), QVToastCenter::Kind::success);
}

TEST(QVDictationToggle, FollowsAChangeMadeElsewhereWithoutAToastOrACall)
{
    int calls = 0;
    QVDictationToggle toggle(UserDefaults::standard(), Scheduler::main(), [&](bool) { ++calls; });
    // A known toast is put up first, so finding its text at the end shows that no other replaced
    // it.
    QVToastCenter::shared().showToast(QStringLiteral("prima"), QVToastCenter::Kind::success);
    // The tray's toggle action writes the setting and posts the change.
    setDictationEnabled(UserDefaults::standard(), false);
    // The change reaches the toggle through the event loop, so it is awaited.
    EXPECT_TRUE(waitFor([&] { return !toggle.isOn(); }));
    // The pill and the switch inside it each answer for their state; both must have followed.
    EXPECT_FALSE(toggle.switchControl()->isOn());
    EXPECT_EQ(toggle.look().label, QStringLiteral("In pausa"));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(QVToastCenter::shared().text(), QStringLiteral("prima"));
}

TEST(QVDictationToggle, OnlyTheSwitchTakesClicks)
{
    int calls = 0;
    QVDictationToggle toggle(UserDefaults::standard(), Scheduler::main(), [&](bool) { ++calls; });
    toggle.resize(toggle.sizeHint());
    toggle.show();
    // On the label.
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(14, toggle.height() / 2));
    // The point is 14 pixels from the left edge at mid-height, well clear of the switch at the
    // other end.
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(toggle.isOn());
    // The switch sits at the pill's trailing end, inside its padding.
    const QRect track = toggle.switchTrack();
    EXPECT_EQ(track.size(), QSize(38, 22));
    // QRect::right() is the last pixel inside, so 1 is added to get the edge. The pill keeps 10
    // pixels after it.
    EXPECT_EQ(track.right() + 1, toggle.width() - 10);
    EXPECT_EQ(toggle.height(), 32);
}

} // namespace
