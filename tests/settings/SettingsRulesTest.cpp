// The settings window's rules that need no window: page ids, the sidebar, the developer page's growth,
// the colour tokens, the shortcut rules and labels, the bar styles and the sound previews.
#include "core/SettingsKeys.h"
#include "dictation/HotKeyManager.h"
#include "platform/KeyTable.h"
#include "settings/AppearancePage.h"
#include "settings/QVKeyChips.h"
#include "settings/RestingPresets.h"
#include "settings/SettingsColors.h"
#include "settings/SettingsPageIds.h"
#include "settings/ShortcutCapture.h"
#include "settings/SoundsPage.h"
#include "core/Localization.h"
#include "core/Settings.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

namespace {

using namespace KeyTable;

TEST(SettingsPageIds, AliasesKnownIdsAndEverythingElse)
{
    // Three older names lead to pages with other ids, known ids stay as they are, and everything
    // else, including no id and an empty one, falls back to "general". A stored tab that no longer
    // exists thus still opens a page.
    const struct {
        std::optional<QString> id;
        const char* expected;
    } rows[] = {
        { std::nullopt, "general" },
        { QStringLiteral("system"), "general" },
        { QStringLiteral("vibe"), "dictation" },
        { QStringLiteral("developer"), "dev" },
        { QStringLiteral("advanced"), "advanced" },
        { QStringLiteral("privacy"), "privacy" },
        { QStringLiteral("dev"), "dev" },
        { QStringLiteral("billing"), "general" },
        { QStringLiteral("General"), "general" }, // case-sensitive: not the id
        { QString(), "general" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(canonicalSettingsTab(row.id), QString::fromUtf8(row.expected));
    }
}

TEST(SettingsPageIds, SidebarRowsSelectionAndPageForEveryone)
{
    // The titles checked below are English, and the language is set for the whole process, so the
    // test sets it again at its end.
    setAppLanguage(QStringLiteral("en"));
    const auto settings = SettingsSidebarItems::settingsItems();
    ASSERT_EQ(settings.size(), 6);
    EXPECT_EQ(settings[3].title, QStringLiteral("Sounds and alerts"));
    EXPECT_EQ(settings[5].title, QStringLiteral("MCP"));
    EXPECT_EQ(SettingsSidebarItems::accountItems(false).size(), 3);
    const auto admin = SettingsSidebarItems::accountItems(true);
    // The administrator gets one row more than the others, and the checks use its place at the
    // end.
    ASSERT_EQ(admin.size(), 4);
    EXPECT_EQ(admin.last().id, QStringLiteral("dev"));

    // The marked row and the page shown are separate answers. "advanced" opens its page without
    // having a row to mark. "dev" for someone who is no administrator shows the general page but
    // marks nothing, while an unknown id such as "billing" marks the general row too. Aliases are
    // resolved before either answer.
    const struct {
        const char* tab;
        bool admin;
        std::optional<QString> marked;
        const char* page;
    } rows[] = {
        { "system", false, QStringLiteral("general"), "general" },
        { "vibe", false, QStringLiteral("dictation"), "dictation" },
        { "advanced", false, std::nullopt, "advanced" },
        { "dev", false, std::nullopt, "general" },
        { "dev", true, QStringLiteral("dev"), "dev" },
        { "billing", false, QStringLiteral("general"), "general" },
        { "team", false, QStringLiteral("team"), "team" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.tab);
        const QString tab = QString::fromUtf8(row.tab);
        // Compares optionals, so a row marked where none is expected fails as well.
        EXPECT_EQ(SettingsSidebarItems::selectedRow(tab, row.admin), row.marked);
        EXPECT_EQ(SettingsSidebarItems::pageFor(tab, row.admin), QString::fromUtf8(row.page));
    }
    // No administrator address is built in: nobody sees the developer page yet.
    EXPECT_FALSE(isAdminEmail(QStringLiteral("someone@example.com")));
    EXPECT_FALSE(isAdminEmail(QStringLiteral("  ")));
    setAppLanguage(QStringLiteral("it"));
}

TEST(SettingsPageIds, DeveloperPageGrowsTheWindowAboutItsCentreInsideTheScreen)
{
    // The wanted size is 1280 by 840, kept 40 below the screen's in each direction. First row: the
    // centre is 500 + 470 = 970 and 300 + 320 = 620, so the corner is 970 - 640 = 330 and 620 -
    // 420 = 200. On the 1200 by 800 screen the size shrinks to 1160 by 760. In the third row the
    // corner would be -170, -100 and is moved to 0, 0. A window already larger gives nullopt:
    // leave it alone.
    const struct {
        const char* name;
        QRect current;
        std::optional<QRect> visible;
        std::optional<QRect> expected;
    } rows[] = {
        { "grows about its centre", QRect(500, 300, 940, 640), QRect(0, 0, 2560, 1440), QRect(330, 200, 1280, 840) },
        { "small screen", QRect(130, 80, 940, 640), QRect(0, 0, 1200, 800), QRect(20, 20, 1160, 760) },
        { "clamped into the screen", QRect(0, 0, 940, 640), QRect(0, 0, 2560, 1440), QRect(0, 0, 1280, 840) },
        { "already large", QRect(100, 100, 1400, 900), QRect(0, 0, 2560, 1440), std::nullopt },
        { "no screen", QRect(0, 0, 940, 640), std::nullopt, QRect(0, 0, 1240, 800) },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Without a screen there is still a frame, 1240 by 800 at the origin, so a caller must not
        // take nullopt to mean that the screen is unknown.
        EXPECT_EQ(developerPageFrame(row.current, row.visible), row.expected);
    }
}

TEST(SettingsColors, DarkAndLightValues)
{
    EXPECT_EQ(settingsWindowColor(ColorScheme::light), QColor(253, 251, 247));
    EXPECT_EQ(settingsWindowColor(ColorScheme::dark), QColor(28, 29, 32));
    EXPECT_EQ(settingsCardColor(ColorScheme::dark), QColor(46, 48, 52));
    EXPECT_EQ(settingsFieldColor(ColorScheme::light), QColor(241, 236, 225));
    EXPECT_EQ(settingsSidebarColor(ColorScheme::dark), QColor(21, 22, 24));
    EXPECT_EQ(settingsTeamCardColor(ColorScheme::light), QColor(242, 238, 250));
    const QColor chip = settingsChipColor(ColorScheme::dark);
    // rgb() leaves the transparency out, so the colour is compared here and the alpha by itself in
    // the next check.
    EXPECT_EQ(chip.rgb(), QColor(255, 255, 255).rgb());
    // The tolerance leaves room for an alpha stored in 8 bits: 0.09 * 255 is 22.95, which rounds
    // to 23 and reads back as about 0.0902.
    EXPECT_NEAR(chip.alphaF(), 0.09, 0.005);
    // The light chip is opaque, so unlike the dark one it does not take on the colour of what lies
    // beneath it.
    EXPECT_EQ(settingsChipColor(ColorScheme::light).alpha(), 255);
}

// A shortcut needs Control, Option or Command, or a function key: Shift with a letter still types text.
TEST(ShortcutRules, AcceptAndRefuse)
{
    // A function key passes bare or with Shift. For other keys Shift does not count, and neither
    // do caps lock and fn, which can be set without the user meaning a shortcut. A key code of -1
    // means no key and is refused even with Control.
    const struct {
        const char* name;
        qint64 keyCode;
        quint64 flags;
        bool accepted;
    } rows[] = {
        { "F5 alone", 96, 0, true },
        { "F20 alone", 90, 0, true },
        { "shift F5", 96, flagShift, true },
        { "letter K alone", 40, 0, false },
        { "shift K", 40, flagShift, false },
        { "shift space", 49, flagShift, false },
        { "shift return", 36, flagShift, false },
        { "control K", 40, flagControl, true },
        { "option space", 49, flagOption, true },
        { "command shift space", 49, flagCommand | flagShift, true },
        { "caps lock and fn only", 40, flagCapsLock | flagFunction, false },
        { "no key", -1, flagControl, false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(HotKeyManager::isValidCustomHotKey(row.keyCode, row.flags), row.accepted);
    }
}

TEST(ShortcutCapture, LabelsAndMasks)
{
    // The label lists the modifiers as Ctrl, Alt, Shift, Super, whatever order the flags were
    // combined in. Keys without a letter are written as ⌨ and their code. Where Option is not
    // allowed it vanishes from both mask and label, and caps lock and fn are dropped likewise. Key
    // code 0 is a real key, A, so zero must not be used to mean "no key".
    const struct {
        const char* name;
        int keyCode;
        quint64 flags;
        bool allowsOption;
        std::optional<ShortcutCapture::Press> expected;
    } rows[] = {
        { "option space", 49, flagOption, true, ShortcutCapture::Press { 49, flagOption, QStringLiteral("Alt+⌨49") } },
        { "control option K", 40, flagControl | flagOption, true,
            ShortcutCapture::Press { 40, flagControl | flagOption, QStringLiteral("Ctrl+Alt+K") } },
        { "option not allowed", 40, flagOption, false, ShortcutCapture::Press { 40, 0, QStringLiteral("K") } },
        { "glyph order", 12, flagCommand | flagShift | flagOption | flagControl, true,
            ShortcutCapture::Press {
                12, flagCommand | flagShift | flagOption | flagControl, QStringLiteral("Ctrl+Alt+Shift+Super+Q") } },
        { "return", 36, 0, true, ShortcutCapture::Press { 36, 0, QStringLiteral("⌨36") } },
        { "tab with control", 48, flagControl, true,
            ShortcutCapture::Press { 48, flagControl, QStringLiteral("Ctrl+⌨48") } },
        { "caps lock and fn dropped", 0, flagCapsLock | flagFunction, true,
            ShortcutCapture::Press { 0, 0, QStringLiteral("A") } },
        { "F5", 96, 0, true, ShortcutCapture::Press { 96, 0, QStringLiteral("⌨96") } },
        { "escape", 53, flagControl, true, std::nullopt },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Capturing does not judge: a bare K comes back as a press here although
        // isValidCustomHotKey refuses it. Escape gives nullopt even with Control held, so it
        // cannot be recorded.
        EXPECT_EQ(ShortcutCapture::capture(row.keyCode, row.flags, row.allowsOption), row.expected);
    }
    EXPECT_TRUE(ShortcutCapture::isModifierKeysym(0xffe1)); // Shift_L
    EXPECT_TRUE(ShortcutCapture::isModifierKeysym(0xfe03)); // ISO_Level3_Shift
    EXPECT_FALSE(ShortcutCapture::isModifierKeysym('k'));
    // Qt names the key by its capital, while the X11 keysym expected here is the small letter's.
    EXPECT_EQ(ShortcutCapture::keysymForQtKey(Qt::Key_K), quint32('k'));
    // X11 numbers the function keys in a row from F1 at 0xffbe, so F5 is 0xffbe + 4 = 0xffc2.
    EXPECT_EQ(ShortcutCapture::keysymForQtKey(Qt::Key_F5), quint32(0xffc2));
}

TEST(KeyChips, EmptyRowKeepsItsFrameAndChipsFollowTheTokens)
{
    QVKeyChips empty({});
    // With no tokens the row still asks for a width of 150, so it does not collapse in the layout.
    EXPECT_EQ(empty.sizeHint().width(), 150);
    EXPECT_TRUE(empty.chipRects().isEmpty());
    QVKeyChips chips({ QStringLiteral("⌃"), QStringLiteral("⌃"), QStringLiteral("Space") });
    const auto rects = chips.chipRects();
    ASSERT_EQ(rects.size(), 3); // repeated tokens are kept
    // The first chip starts 10 in from the left edge, and each following one 6 after the end of
    // its neighbour.
    EXPECT_DOUBLE_EQ(rects[0].left(), 10);
    EXPECT_DOUBLE_EQ(rects[1].left(), rects[0].right() + 6);
    // A chip is as wide as its text needs, so "Space" takes more than a single sign.
    EXPECT_GT(rects[2].width(), rects[0].width());
}

TEST(RestingPresets, NearestStyleAndWhatAChoiceWrites)
{
    // The style is found by closeness, so values set by hand still select one. The row with 37,
    // 6.5 and 0.85 lies exactly between 30, 5, 0.72 and 44, 8, 0.98: (30 + 44) / 2, (5 + 8) / 2
    // and (0.72 + 0.98) / 2. The tie goes to "subtle".
    const struct {
        double length, thickness, opacity;
        const char* expected;
    } rows[] = {
        { 60, 9, 0.9, "standard" },
        { 30, 5, 0.72, "subtle" },
        { 92, 12, 1, "bold" },
        { 37, 6.5, 0.85, "subtle" }, // halfway: the earlier style
        { 44, 8, 0.98, "standard" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(
            RestingPresets::nearestPreset(row.length, row.thickness, row.opacity), QString::fromUtf8(row.expected));
    }
    auto& defaults = UserDefaults::standard();
    // With nothing stored the defaults are measured in the same way and come out as "standard".
    EXPECT_EQ(RestingPresets::nearestPreset(defaults), QStringLiteral("standard"));
    // A colour chosen by the user, set before the style to show that applying one leaves it alone.
    writeSetting(defaults, SettingsKeys::restingBarColor, QStringLiteral("#78A0C8"));
    RestingPresets::applyPreset(QStringLiteral("bold"), defaults);
    EXPECT_EQ(defaults.doubleValue(SettingsKeys::restingBarLength.name()), 92);
    EXPECT_EQ(defaults.doubleValue(SettingsKeys::restingBarThickness.name()), 12);
    // A style also sets the distance from the edge, although nearestPreset is not given that
    // value.
    EXPECT_EQ(defaults.doubleValue(SettingsKeys::restingBarEdgeMargin.name()), 2);
    EXPECT_EQ(defaults.stringValue(SettingsKeys::restingBarColor.name()), QStringLiteral("#78A0C8"));
    const auto before = defaults.keys();
    // An unknown style is ignored: it adds no keys and removes none.
    RestingPresets::applyPreset(QStringLiteral("huge"), defaults);
    EXPECT_EQ(defaults.keys(), before);
}

// One default for the bar colour: the page and the overlays read the same accessor.
TEST(RestingPresets, BarColourHasOneDefault)
{
    // Nothing is stored for the colour here, so the accessor itself supplies the default.
    EXPECT_EQ(restingBarColor(UserDefaults::standard()), QStringLiteral("#1B1C1E"));
    // The audios sync's switch reads on when absent, as the syncer does (its notice asks before a first run).
    EXPECT_TRUE(audioSyncEnabled(UserDefaults::standard()));
}

TEST(AppearanceRules, WritingAnimationAndHome)
{
    auto& defaults = UserDefaults::standard();
    // With no speed stored the animation is off, while the home without a stored value is the bar.
    EXPECT_FALSE(AppearancePage::writingAnimationOn(defaults));
    EXPECT_TRUE(AppearancePage::homeIsBar(defaults));
    writeSetting(defaults, SettingsKeys::typingSpeed, QStringLiteral("natural"));
    EXPECT_TRUE(AppearancePage::writingAnimationOn(defaults));
    // Already on, so the speed stays "natural". Writing "fast" here would lose the user's choice.
    AppearancePage::setWritingAnimation(true, defaults);
    EXPECT_EQ(defaults.stringValue(SettingsKeys::typingSpeed.name()), QStringLiteral("natural"));
    AppearancePage::setWritingAnimation(false, defaults);
    // Off is not a flag of its own but the speed "instant", which takes the place of the earlier
    // value.
    EXPECT_EQ(defaults.stringValue(SettingsKeys::typingSpeed.name()), QStringLiteral("instant"));
    AppearancePage::setWritingAnimation(true, defaults);
    // The earlier "natural" was overwritten by switching off, so switching on again can give no
    // more than "fast".
    EXPECT_EQ(defaults.stringValue(SettingsKeys::typingSpeed.name()), QStringLiteral("fast"));
    writeSetting(defaults, SettingsKeys::uiHome, QStringLiteral("Bar"));
    // The stored value is compared with its case, so "Bar" is not the bar.
    EXPECT_FALSE(AppearancePage::homeIsBar(defaults));
}

TEST(SoundPreview, CueAndMomentPerSwitch)
{
    using SoundPreview::Switch;
    // Both rows that switch off play the morse cue, whichever switch it is. Switched on, the cue
    // depends on the switch: the agents' sounds preview their own "done" cue, and muting music
    // plays the notice.
    const struct {
        Switch which;
        bool on;
        SoundCue cue;
        const char* moment;
    } rows[] = {
        { Switch::dictationSounds, false, SoundCue::morse, "anteprima-dictationSounds-off" },
        { Switch::dictationSounds, true, SoundCue::tink, "anteprima-dictationSounds-on" },
        { Switch::globalToggleSound, true, SoundCue::tink, "anteprima-globalToggleSound-on" },
        { Switch::agentSounds, true, SoundCue::agentDone, "anteprima-agentSounds-on" },
        { Switch::muteMusic, true, SoundCue::notice, "anteprima-muteMusic-on" },
        { Switch::updateNotifications, false, SoundCue::morse, "anteprima-updateNotifications-off" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.moment);
        EXPECT_EQ(SoundPreview::cue(row.which, row.on), row.cue);
        // The label is built from a fixed prefix, the switch's name and its new state, so renaming
        // a switch in the label would break this check.
        EXPECT_EQ(SoundPreview::momentLabel(row.which, row.on), QString::fromUtf8(row.moment));
    }
}

} // namespace
