/*
 * Drives a screenshot run from entering the private world to leaving it, and adds up what failed
 * on the way. The scenes' folder, group and language come from environment variables, read when
 * the step that needs them is reached. Two renderers share the scenes: UIShots::run takes scene
 * lists wrapped with the interruption check, and ScreenshotScenes::render takes shots and makes
 * that check itself. The order matters: the notch card precedes the language switch, and the
 * sign-up picture precedes the demo sign-in that the later scenes rely on.
 */
#include "devmodes/ScreenshotMode.h"

#include "admin/AdminScenes.h"
#include "agent/hud/AgentHUDScenes.h"
#include "assistant/AssistantScenes.h"
#include "audios/views/AudiosScenes.h"
#include "core/L10nState.h"
#include "devmodes/IconSheet.h"
#include "devmodes/ModeSupport.h"
#include "devmodes/OverlayShots.h"
#include "devmodes/ScreenshotScenes.h"
#include "devmodes/ScreenshotWorld.h"
#include "insights/InsightsScenes.h"
#include "mainwindow/home/HomeScenes.h"
#include "mainwindow/MainWindowParts.h"
#include "mainwindow/MainWindowScenes.h"
#include "mcpguide/MCPGuideScenes.h"
#include "onboarding/OnboardingHost.h"
#include "onboarding/OnboardingScenes.h"
#include "onboarding/OnboardingView.h"
#include "onboarding/showcase/ShowcaseScenes.h"
#include "overlay/caret/CaretScenes.h"
#include "overlay/notch/NotchScenes.h"
#include "overlay/OverlayScenes.h"
#include "personalization/sections/PersonalizationScenes.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "settings/SettingsScenes.h"
#include "uikit/blocks/BlockScenes.h"
#include "uikit/UIShots.h"
#include "update/UpdateScenes.h"

#include <QDir>

namespace ScreenshotMode {

namespace {
// Each scene first looks whether the run was interrupted.
QList<UIShots::Scene> stoppable(const QList<UIShots::Scene>& scenes)
{
    // The scenes passed in stay as they are; the new list holds what precededBy gives for each, in
    // the same order.
    QList<UIShots::Scene> checked;
    for (const UIShots::Scene& scene : scenes)
        checked.append(scene.precededBy([] { ScreenshotWorld::stopIfInterrupted(); }));
    return checked;
}

int renderScenes(const QString& only, const ScreenshotScenes::ProgramParts& program, Scheduler& scheduler)
{
    AuthSession& session = program.session;
    UserDefaults& defaults = program.defaults;
    // The screens the program's parts read, which the settings' pages, the explainer and the home row follow too.
    const std::shared_ptr<const NotchedScreen> screens = program.parts ? program.parts->notchedScreen() : nullptr;
    const QString directory = qEnvironmentVariable("QUENVALE_UI_SHOTS");
    // Without a folder there is nothing to draw, which counts as no failure.
    if (directory.isEmpty())
        return 0;
    QDir().mkpath(directory);
    // The notch card's pictures come first, in the stored interface language.
    static const QStringList otherGroups
        = { QStringLiteral("mcp"), QStringLiteral("audios"), QStringLiteral("correggi"), QStringLiteral("notch") };
    // The four groups named above skip the card. A value that names no group at all, such as
    // "foo", behaves like an empty one: the card is drawn and the full run follows.
    const int notchFailed = otherGroups.contains(only)
        ? 0
        : ScreenshotScenes::render(ScreenshotScenes::notchCardShots(defaults, scheduler), directory);
    // Returns before the language switch and the sign-in, as the card is drawn without either.
    if (only == QLatin1String("notch-card"))
        return notchFailed;
    if (const QString lang = qEnvironmentVariable("QUENVALE_UI_LANG"); !lang.isEmpty())
        L10nState::shared().setLang(lang);
    // A single group needs the account at once. The full run signs in further down, after its
    // signed-out picture.
    if (otherGroups.contains(only))
        ScreenshotWorld::signInDemo(session, defaults);
    // One group alone, without the kit's scenes.
    if (only == QLatin1String("mcp"))
        return UIShots::run(stoppable(MCPGuideScenes::scenes()), false)
            + ScreenshotScenes::render(ScreenshotScenes::mcpShots(defaults, session, screens, scheduler), directory);
    if (only == QLatin1String("audios"))
        return UIShots::run(stoppable(AudiosScenes::scenes()), false)
            + ScreenshotScenes::render(ScreenshotScenes::audioShots(program), directory);
    if (only == QLatin1String("correggi"))
        return UIShots::run(stoppable(HomeScenes::scenes()), false)
            + ScreenshotScenes::render(ScreenshotScenes::correctionShots(program), directory);
    // This group consists of scenes alone, so UIShots::run gives its whole count.
    if (only == QLatin1String("notch"))
        return UIShots::run(
            stoppable(NotchScenes::scenes(defaults, scheduler) + AgentHUDScenes::scenes(defaults, scheduler)), false);
    qv::log(QStringLiteral("ui-shots: scrivo in ") + directory);
    // The first scene comes before any account exists: the sign-up step as a new user meets it.
    const bool signedOutShot = UIShots::renderHostedView(
        new OnboardingView(OnboardingHost::makeNull(defaults, scheduler), {}, OnboardingFlow::Step::signUp, false),
        ColorScheme::light, directory, QStringLiteral("onboarding-signup-loggedout-light"), 1200, 786);
    // Must stay below the sign-up picture, which would otherwise show a signed-in user.
    ScreenshotWorld::signInDemo(session, defaults);
    const QList<UIShots::Scene> scenes = OverlayScenes::scenes(defaults, scheduler)
        + NotchScenes::scenes(defaults, scheduler) + CaretScenes::scenes(defaults, scheduler)
        + AgentHUDScenes::scenes(defaults, scheduler) + SettingsScenes::scenes(defaults, scheduler, session, screens)
        + ShowcaseScenes::scenes(defaults, screens, scheduler) + BlockScenes::scenes() + HomeScenes::scenes()
        + AudiosScenes::scenes() + MainWindowScenes::scenes(defaults, program.parts) + InsightsScenes::scenes()
        + AssistantScenes::scenes(scheduler) + MCPGuideScenes::scenes() + UpdateScenes::scenes()
        + OnboardingScenes::scenes(defaults, scheduler, screens) + PersonalizationScenes::scenes(defaults, scheduler)
        + AdminScenes::scenes();
    // The two yes-or-no results count as 0 or 1. With one notch card failed, the sign-up picture
    // failed, two scenes failed and the rest written, the sum is 1 + 1 + 2 + 0 + 0 = 4.
    const int failed = notchFailed + (signedOutShot ? 0 : 1) + UIShots::run(stoppable(scenes), true)
        + ScreenshotScenes::render(InsightsScenes::highlightsShots(defaults, scheduler)
                + ScreenshotScenes::importedAudioShots() + ScreenshotScenes::mainWindowShots(program)
                + ScreenshotScenes::correctionShots(program) + ScreenshotScenes::audioShots(program)
                + ScreenshotScenes::mcpShots(defaults, session, screens, scheduler),
            directory)
        + (ScreenshotScenes::writeCensoredProbe(directory) ? 0 : 1);
    qv::log(QStringLiteral("ui-shots: fine"));
    return failed;
}
} // namespace

int run(const std::shared_ptr<MainWindowParts>& programParts, const std::function<AuthSession&()>& programSession,
    const std::function<UserDefaults&()>& programDefaults, Scheduler& scheduler)
{
    // Nothing of the run may reach the user's own settings or data: without its private world it stops.
    if (const QString problem = ScreenshotWorld::enter(); !problem.isEmpty()) {
        DevModes::printError(QStringLiteral("ui-shots: ") + problem);
        qv::log(QStringLiteral("ui-shots: ") + problem);
        // Counts as one failure although no picture was tried, so the process fails. The world was
        // not entered, so leave is not called.
        return 1;
    }
    // A failure in one part does not stop the next: counts of 1, 0 and 3 from the three parts give
    // 4.
    int failed = IconSheet::render();
    failed += OverlayShots::render(programDefaults(), scheduler);
    failed += renderScenes(qEnvironmentVariable("QUENVALE_UI_SHOTS_ONLY"),
        { programParts, programSession(), programDefaults() }, scheduler);
    // Comes after the last picture, since the views read the settings store that the private world
    // stands in for.
    ScreenshotWorld::leave();
    return failed;
}

} // namespace ScreenshotMode
