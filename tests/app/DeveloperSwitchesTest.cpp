/*
 * Checks how QUENVALE_ environment variables pick a developer mode and how that pick is carried
 * out. Environments are built by hand and passed to DeveloperSwitches::choose, so the variables of
 * the test process play no part. Two tests hand the choice on to DeveloperModeRunner, for the
 * application object and the "not available" line. The last two run the onboarding routine for
 * real, find its window among the top-level widgets and click through it; they need a QApplication
 * that already exists, as nothing here creates one. Both work on the shared standard UserDefaults,
 * which KeptDefaults puts back.
 */
#include "app/shell/DeveloperModeRunner.h"
#include "core/Localization.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "devmodes/DeveloperSwitches.h"
#include "onboarding/OnboardingView.h"
#include "onboarding/OnboardingWindowController.h"
#include "platform/UserDefaults.h"
#include "settings/ShortcutsSheet.h"
#include "support/PlantedDefaults.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QScreen>

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace {

using Vars = std::vector<std::pair<const char*, const char*>>;

QProcessEnvironment environment(const Vars& vars)
{
    // Starts empty rather than from the system environment, so a switch set in the shell that runs
    // the tests can't change a result.
    QProcessEnvironment env;
    // An ordinary variable is present in every case, so "nothing set" means no switch, not an
    // environment without entries.
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin"));
    for (const auto& [name, value] : vars)
        env.insert(QString::fromLatin1(name), QString::fromUtf8(value));
    return env;
}

// What choose must return for one row. The last two fields have defaults, so a row spells them out
// only where the mode carries a value.
struct Expected {
    DeveloperMode mode;
    ModeStart start;
    ModeEnd end;
    ActivationPolicy policy;
    // The variable's text, for modes that hand it on: "fast" for the bordo bench, "hover" for the
    // notch demo. Other modes leave it empty even when the variable holds text, as the overlay
    // shot row with "x" shows.
    QString value = {};
    // True only for the greeting demo started with "carico"; the same demo started with "1" keeps
    // it false.
    bool loading = false;
};

struct Case {
    const char* name;
    Vars vars;
    // No value means that no developer mode may be chosen.
    std::optional<Expected> expected;
};

// The table pins three kinds of switch. Most need exactly "1", so "true", "yes", " 1" and "2" are
// off. Some accept other text: the two benches any non-empty value, the notch demo also "hover",
// the greeting demo also "carico", with case and spelling exact. The three screenshot variables
// count as soon as they exist, even when empty or "0".
TEST(DeveloperSwitches, firstSwitchThatIsOnDecides)
{
    using M = DeveloperMode;
    using S = ModeStart;
    using E = ModeEnd;
    using P = ActivationPolicy;
    // In the rows with two switches the loser is listed first, so a choice that followed the order
    // of insertion would fail. The caret rows show that a winner also brings its own start: the
    // self-test alone is queued, but with QUENVALE_CARET_SHOW added the mode becomes caretShow and
    // starts at once.
    const std::vector<Case> cases = {
        { "nothing set", {}, std::nullopt },
        { "unrelated variable", { { "QUENVALE_UNKNOWN", "1" } }, std::nullopt },
        { "self-improve is 1", { { "QUENVALE_SELFIMPROVE_SELFTEST", "1" } },
            Expected { M::selfImproveSelfTest, S::atOnce, E::sleepThenExit, P::notSet } },
        { "value true is off", { { "QUENVALE_SELFIMPROVE_SELFTEST", "true" } }, std::nullopt },
        { "value yes is off", { { "QUENVALE_SYNC_SELFTEST", "yes" } }, std::nullopt },
        { "leading blank is off", { { "QUENVALE_AGENT_SELFTEST", " 1" } }, std::nullopt },
        { "trailing blank is off", { { "QUENVALE_AGENT_SELFTEST", "1 " } }, std::nullopt },
        { "empty is off", { { "QUENVALE_ROUTER_SELFTEST", "" } }, std::nullopt },
        { "sync before agent", { { "QUENVALE_AGENT_SELFTEST", "1" }, { "QUENVALE_SYNC_SELFTEST", "1" } },
            Expected { M::sessionSyncSelfTest, S::atOnce, E::sleepThenExit, P::notSet } },
        { "agent serve never returns", { { "QUENVALE_AGENT_SERVE", "1" } },
            Expected { M::agentBridgeServe, S::atOnce, E::neverReturns, P::notSet } },
        { "router self-test is accessory", { { "QUENVALE_ROUTER_SELFTEST", "1" } },
            Expected { M::routerSelfTest, S::atOnce, E::neverReturns, P::accessory } },
        { "router e2e", { { "QUENVALE_ROUTER_E2E", "1" } },
            Expected { M::routerE2E, S::atOnce, E::neverReturns, P::accessory } },
        { "analytics", { { "QUENVALE_ANALYTICS_SELFTEST", "1" } },
            Expected { M::analyticsSelfTest, S::atOnce, E::sleepThenExit, P::notSet } },
        { "style", { { "QUENVALE_STYLE_SELFTEST", "1" } },
            Expected { M::styleToneSelfTest, S::atOnce, E::sleepThenExit, P::notSet } },
        { "cleanup", { { "QUENVALE_CLEANUP_SELFTEST", "1" } },
            Expected { M::cleanupLevelSelfTest, S::atOnce, E::sleepThenExit, P::notSet } },
        { "caret self-test alone is queued", { { "QUENVALE_CARET_SELFTEST", "1" } },
            Expected { M::caretSelfTest, S::queued, E::eventLoopThenExit, P::prohibited } },
        { "caret probe wins over self-test", { { "QUENVALE_CARET_SELFTEST", "1" }, { "QUENVALE_CARET_PROBE", "1" } },
            Expected { M::caretProbe, S::atOnce, E::eventLoopThenExit, P::prohibited } },
        { "caret show wins over self-test", { { "QUENVALE_CARET_SELFTEST", "1" }, { "QUENVALE_CARET_SHOW", "1" } },
            Expected { M::caretShow, S::atOnce, E::eventLoopThenExit, P::prohibited } },
        { "caret probe wins over show", { { "QUENVALE_CARET_SHOW", "1" }, { "QUENVALE_CARET_PROBE", "1" } },
            Expected { M::caretProbe, S::atOnce, E::eventLoopThenExit, P::prohibited } },
        { "cleanup before caret", { { "QUENVALE_CARET_PROBE", "1" }, { "QUENVALE_CLEANUP_SELFTEST", "1" } },
            Expected { M::cleanupLevelSelfTest, S::atOnce, E::sleepThenExit, P::notSet } },
        { "hud self-test alone", { { "QUENVALE_HUD_SELFTEST", "1" } },
            Expected { M::hudSelfTest, S::queued, E::eventLoopThenExit, P::prohibited } },
        { "hover demo wins over hud self-test", { { "QUENVALE_HUD_SELFTEST", "1" }, { "QUENVALE_HOVER_DEMO", "1" } },
            Expected { M::hudHoverDemo, S::queued, E::eventLoopThenExit, P::prohibited } },
        { "hint demo wins over hud demo", { { "QUENVALE_HUD_DEMO", "1" }, { "QUENVALE_HINT_DEMO", "1" } },
            Expected { M::hudHintDemo, S::queued, E::eventLoopThenExit, P::prohibited } },
        { "hud demo alone", { { "QUENVALE_HUD_DEMO", "1" } },
            Expected { M::hudDemo, S::queued, E::eventLoopThenExit, P::prohibited } },
        { "hud demo not exactly 1 is off", { { "QUENVALE_HUD_DEMO", "2" } }, std::nullopt },
        { "reply e2e", { { "QUENVALE_REPLY_E2E", "1" } },
            Expected { M::replyE2E, S::queued, E::eventLoopThenExit, P::prohibited } },
        { "bordo bench takes any non-empty value", { { "QUENVALE_BORDO_BENCH", "fast" } },
            Expected { M::bordoBench, S::queued, E::eventLoopThenExit, P::prohibited, QStringLiteral("fast") } },
        { "bordo bench empty is off", { { "QUENVALE_BORDO_BENCH", "" } }, std::nullopt },
        { "bordo reale", { { "QUENVALE_BORDO_REALE", "1" } },
            Expected { M::bordoLiveMeasure, S::queued, E::eventLoopThenExit, P::prohibited } },
        { "notch demo 1", { { "QUENVALE_NOTCH_DEMO", "1" } },
            Expected { M::notchDemo, S::queued, E::eventLoopThenExit, P::prohibited, QStringLiteral("1") } },
        { "notch demo hover", { { "QUENVALE_NOTCH_DEMO", "hover" } },
            Expected { M::notchDemo, S::queued, E::eventLoopThenExit, P::prohibited, QStringLiteral("hover") } },
        { "notch demo other value is off", { { "QUENVALE_NOTCH_DEMO", "Hover" } }, std::nullopt },
        { "greeting demo plain", { { "QUENVALE_GREET_DEMO", "1" } },
            Expected { M::greetingDemo, S::queued, E::eventLoopThenExit, P::prohibited, QStringLiteral("1"), false } },
        { "greeting demo loading", { { "QUENVALE_GREET_DEMO", "carico" } },
            Expected {
                M::greetingDemo, S::queued, E::eventLoopThenExit, P::prohibited, QStringLiteral("carico"), true } },
        { "greeting demo other value is off", { { "QUENVALE_GREET_DEMO", "caricato" } }, std::nullopt },
        { "update bench passes its value", { { "QUENVALE_UPDATE_BENCH", "/tmp/feed.json" } },
            Expected { M::updateBench, S::atOnce, E::neverReturns, P::notSet, QStringLiteral("/tmp/feed.json") } },
        { "update bench empty is off", { { "QUENVALE_UPDATE_BENCH", "" } }, std::nullopt },
        { "ui shots empty is on", { { "QUENVALE_UI_SHOTS", "" } },
            Expected { M::uiShots, S::atOnce, E::exitAtOnce, P::prohibited } },
        { "icon sheet present", { { "QUENVALE_ICON_SHEET", "0" } },
            Expected { M::uiShots, S::atOnce, E::exitAtOnce, P::prohibited } },
        { "overlay shot present", { { "QUENVALE_OVERLAY_SHOT", "x" } },
            Expected { M::uiShots, S::atOnce, E::exitAtOnce, P::prohibited } },
        { "update bench before ui shots", { { "QUENVALE_UI_SHOTS", "" }, { "QUENVALE_UPDATE_BENCH", "v" } },
            Expected { M::updateBench, S::atOnce, E::neverReturns, P::notSet, QStringLiteral("v") } },
        { "mockup", { { "QUENVALE_MOCKUP_SELFTEST", "1" } },
            Expected { M::mockupSelfTest, S::atOnce, E::eventLoopThenExit, P::accessory } },
        { "ui shots before mockup", { { "QUENVALE_MOCKUP_SELFTEST", "1" }, { "QUENVALE_OVERLAY_SHOT", "" } },
            Expected { M::uiShots, S::atOnce, E::exitAtOnce, P::prohibited } },
        { "onboarding preview", { { "QUENVALE_ONBOARDING_PREVIEW", "1" } },
            Expected { M::onboardingPreview, S::atOnce, E::eventLoopThenExit, P::regular } },
        { "panels preview", { { "QUENVALE_PANELS_PREVIEW", "1" } },
            Expected { M::panelsPreview, S::atOnce, E::eventLoopThenExit, P::regular } },
        { "hotkey self-test is no developer mode", { { "QUENVALE_HOTKEY_SELFTEST", "1" } }, std::nullopt },
    };
    for (const Case& c : cases) {
        // The same checks run for every row, so the row's name is added to a failure to tell which
        // one broke.
        SCOPED_TRACE(c.name);
        const auto chosen = DeveloperSwitches::choose(environment(c.vars));
        // Fatal on purpose: if only one side had a value, the reads below would dereference an
        // empty optional. A mismatch here ends the whole test, while a wrong field further down
        // still lets the remaining rows run.
        ASSERT_EQ(chosen.has_value(), c.expected.has_value());
        // Both sides are known to agree by now, so an empty choice was the expected one and there
        // are no fields to compare.
        if (!chosen)
            continue;
        EXPECT_EQ(chosen->mode, c.expected->mode);
        EXPECT_EQ(chosen->start, c.expected->start);
        EXPECT_EQ(chosen->end, c.expected->end);
        EXPECT_EQ(chosen->policy, c.expected->policy);
        // QString treats null and empty as equal, so the default in Expected matches either form.
        EXPECT_EQ(chosen->value, c.expected->value);
        EXPECT_EQ(chosen->loadingVariant, c.expected->loading);
    }
}

TEST(DeveloperSwitches, eachModeGetsTheApplicationObjectItNeeds)
{
    // The reply and HUD demo rows share start, end and policy in the table above, yet one needs an
    // offscreen GUI application and the other a normal one. The kind of application therefore
    // can't be worked out from those three fields.
    const struct {
        const char* variable;
        ModeApplication expected;
    } rows[] = {
        { "QUENVALE_STYLE_SELFTEST", ModeApplication::none },
        { "QUENVALE_SYNC_SELFTEST", ModeApplication::core },
        { "QUENVALE_AGENT_SERVE", ModeApplication::core },
        { "QUENVALE_UI_SHOTS", ModeApplication::offscreenGui },
        { "QUENVALE_REPLY_E2E", ModeApplication::offscreenGui },
        { "QUENVALE_HUD_DEMO", ModeApplication::gui },
        { "QUENVALE_PANELS_PREVIEW", ModeApplication::gui },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.variable);
        // "1" turns on each of these switches, including the screenshot one, which needs only to
        // be present.
        const auto chosen = DeveloperSwitches::choose(environment({ { row.variable, "1" } }));
        ASSERT_TRUE(chosen);
        EXPECT_EQ(DeveloperModeRunner::applicationFor(*chosen), row.expected);
    }
}

TEST(DeveloperSwitches, modeNotBuiltYetSaysSoInOneLine)
{
    const auto chosen = DeveloperSwitches::choose(environment({ { "QUENVALE_HUD_SELFTEST", "1" } }));
    ASSERT_TRUE(chosen);
    // The line must name the variable the user typed, not just the mode, and stay free of line
    // breaks. Only fragments are compared, so the wording around them can change.
    const QString line = DeveloperModeRunner::unavailableLine(*chosen);
    EXPECT_TRUE(line.contains(QStringLiteral("QUENVALE_HUD_SELFTEST")));
    EXPECT_TRUE(line.contains(QStringLiteral("non è ancora disponibile")));
    EXPECT_FALSE(line.contains(QLatin1Char('\n')));
}

// The settings as they were, put back at the end: the steps store the choices made on them (the language
// among them).
class KeptDefaults {
public:
    // Takes a snapshot of every stored key and value; the language is read separately because it
    // is also put back through its own setter.
    KeptDefaults()
        : m_language(appLanguage(UserDefaults::standard()))
    {
        UserDefaults& defaults = UserDefaults::standard();
        for (const QString& key : defaults.keys())
            m_before.insert(key, defaults.object(key));
    }
    // Also runs when a failed ASSERT leaves the test early, so a broken test doesn't pass its
    // settings on to the next one.
    ~KeptDefaults()
    {
        UserDefaults& defaults = UserDefaults::standard();
        // Keys that appeared during the test have no old value to write back, so they have to be
        // removed; the loop below covers only keys from the snapshot.
        for (const QString& key : defaults.keys())
            if (!m_before.contains(key))
                removeStoredValue(defaults, key);
        // Writes back every old key, whether the test changed it, removed it or left it alone.
        for (auto it = m_before.cbegin(); it != m_before.cend(); ++it)
            plantStoredValue(defaults, it.key(), it.value());
        setAppLanguage(m_language);
    }
    // A copy would restore the settings a second time, at the end of its own life.
    KeptDefaults(const KeptDefaults&) = delete;
    KeptDefaults& operator=(const KeptDefaults&) = delete;

private:
    QString m_language;
    QHash<QString, QVariant> m_before;
};

// The preview's window, opened as the switch opens it.
QPointer<QWidget> openOnboardingPreview()
{
    const auto chosen = DeveloperSwitches::choose(environment({ { "QUENVALE_ONBOARDING_PREVIEW", "1" } }));
    // Googletest's fatal assertions work only in functions returning void, so failure is reported
    // as a null pointer and the callers assert on it.
    if (!chosen)
        return {};
    // The routine hands back no window here, so the loop below has to find it by its exact title.
    // Hidden windows are skipped, which keeps one closed by an earlier test from being taken.
    DeveloperModeRunner::routineFor(chosen->mode)(*chosen);
    // QPointer turns null if the window is destroyed, so a caller doesn't hold a dangling pointer.
    QPointer<QWidget> window;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->windowTitle() == QStringLiteral("Quenvale — anteprima accesso"))
            window = widget;
    return window;
}

// The preview opens the whole flow under its own title; clicking it through to the end leaves the real first
// run undone and the window open.
TEST(DeveloperModes, theOnboardingPreviewNeverMarksTheFirstRunDone)
{
    removeSetting(UserDefaults::standard(), SettingsKeys::onboardingDone);
    const KeptDefaults kept;
    const QPointer<QWidget> window = openOnboardingPreview();
    ASSERT_TRUE(window);
    // The flow's size at most, and inside the screen it opens on.
    EXPECT_LE(window->width(), 1200);
    EXPECT_LE(window->height(), 786);
    // The frame counts too: with a title bar of 28, a content height of 786 needs 814 on the
    // screen. The size is printed on failure because it depends on the machine's display.
    EXPECT_TRUE(window->screen()->availableGeometry().contains(window->frameGeometry()))
        << window->frameGeometry().width() << "x" << window->frameGeometry().height();
    auto* view = window->findChild<OnboardingView*>();
    ASSERT_TRUE(view);
    // Starting at signUp with loginOnly false shows that this is the full flow and not the shorter
    // login one.
    EXPECT_EQ(view->step(), OnboardingFlow::Step::signUp);
    EXPECT_FALSE(view->loginOnly());
    // Relies on advance moving on at each call; a step that refused to move would keep this loop
    // running forever.
    while (view->step() != OnboardingFlow::Step::done)
        view->advance();
    // The loop stops on reaching the last step. This further call confirms that step, the point
    // where a first run would be recorded as finished.
    view->advance();
    // The key must be absent, not merely false; it was removed at the start of the test, so
    // finding it would mean the flow had written it.
    EXPECT_FALSE(UserDefaults::standard().contains(SettingsKeys::onboardingDone.name()));
    EXPECT_TRUE(window->isVisible()) << "the preview lives until it is quit";
    // Left open, it would still match the title and visibility that openOnboardingPreview looks
    // for.
    window->close();
}

// The preview is a window the user can close and enlarge, and its "Change key" opens the shortcuts sheet,
// whose change the key cap then shows.
TEST(DeveloperModes, theOnboardingPreviewCanBeClosedAndItsChangeKeyOpensTheSheet)
{
    const KeptDefaults kept;
    // A known starting value, so that writing false later is a real change whatever was stored
    // before.
    writeSetting(UserDefaults::standard(), SettingsKeys::holdOptionToDictate, true);
    const QPointer<QWidget> window = openOnboardingPreview();
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::FramelessWindowHint)) << "a window with a close button";
    // expandedTo takes the larger of each dimension, so the sizes stay equal only if the minimum
    // exceeds the screen in neither. On 1440x860, a minimum of 1000x700 leaves 1440x860 and
    // passes, while 1000x900 gives 1440x900 and fails.
    EXPECT_TRUE(window->screen()->availableGeometry().size().expandedTo(window->minimumSize())
        == window->screen()->availableGeometry().size())
        << "a window that fits the screen it opens on";
    EXPECT_GT(window->maximumWidth(), 1200) << "a window that can be enlarged";
    auto* view = window->findChild<OnboardingView*>();
    ASSERT_TRUE(view);
    while (view->step() != OnboardingFlow::Step::shortcutPick)
        view->advance();
    // Delivers events still queued after the step changes before visible controls are looked up.
    QApplication::processEvents();
    QAbstractButton* change = nullptr;
    // The name may occur on more than one page. isVisible is false for a widget inside a hidden
    // parent, so only a button on the page being shown qualifies.
    for (auto* button : view->findChildren<QAbstractButton*>(QStringLiteral("change-key")))
        if (button->isVisible())
            change = button;
    ASSERT_TRUE(change);
    QLabel* cap = nullptr;
    for (auto* label : view->findChildren<QLabel*>(QStringLiteral("key-cap")))
        if (label->isVisible())
            cap = label;
    ASSERT_TRUE(cap);
    const QString before = cap->text();
    // click() runs the connected slots before it returns, and the search follows directly. The
    // sheet must therefore be shown without blocking; a modal exec() would hold the test here.
    change->click();
    QDialog* sheet = nullptr;
    // Searches below the window, so the sheet has to be its descendant, and accepts only a dialog
    // that holds a ShortcutsSheet.
    for (auto* dialog : window->findChildren<QDialog*>())
        if (dialog->isVisible() && dialog->findChild<ShortcutsSheet*>())
            sheet = dialog;
    ASSERT_TRUE(sheet) << "\"Change key\" opened no shortcuts sheet";
    // Stands in for the user's choice in the sheet by writing the setting while the sheet is open.
    writeSetting(UserDefaults::standard(), SettingsKeys::holdOptionToDictate, false);
    sheet->close();
    // Reads the same label found before the click, with no event processing in between. The view
    // must update that label in place, by the time the sheet has closed.
    EXPECT_NE(cap->text(), before) << "the key cap follows the sheet";
    window->close();
}

} // namespace
