/*
 * Builds a fixed set of named overlay pictures: the bar, the pill and the drag veil in chosen
 * states. Each scene holds a name, a canvas size and a function that creates its widget when
 * called, so listing the scenes creates no widgets. The helpers put a fresh view into its state
 * through the view's own setters. Times are taken relative to the moment of building, so a phase
 * starts out equally old on each run.
 */
#include "overlay/OverlayScenes.h"

#include "overlay/DragTargetsOverlay.h"
#include "overlay/PillOverlayView.h"
#include "overlay/RestingMorphView.h"
#include "platform/Clock.h"

#include <QDateTime>

namespace OverlayScenes {

namespace {
// The scenes fill this with designated initializers, which must follow the order of declaration; a
// field left out keeps its default, here a resting bar at the bottom edge.
struct BarState {
    QString edge = QStringLiteral("bottom");
    double progress = 0;
    double dictationProgress = 0;
    bool badge = false;
    std::optional<CaretIndicatorPhase> phase;
    std::optional<int> words;
    QSize size;
};

QWidget* bar(const UserDefaults& defaults, Scheduler& scheduler, const BarState& state)
{
    auto* view = new RestingMorphView(defaults, Clock::system(), scheduler);
    view->setFixedSize(state.size);
    view->setEdge(state.edge);
    // 70 × 28 is the pill's size at scale 1, so the bar morphs into the shape the pill scenes
    // show.
    if (state.dictationProgress > 0)
        view->setActiveTarget(QSizeF(70, 28));
    view->setProgress(state.progress);
    view->setDictationProgress(state.dictationProgress);
    view->setDragBadge(state.badge);
    // The start lies 300 ms back, so the phase is not caught at its very first instant. The call
    // is made even when no phase is set.
    view->setThinking(state.phase, QDateTime::currentDateTime().addMSecs(-300));
    view->setThinkingWords(state.words);
    return view;
}

QWidget* pill(const UserDefaults& defaults, Scheduler& scheduler, double scale, int rotation, float level, bool busy,
    std::optional<CaretIndicatorPhase> phase, std::optional<int> words)
{
    // The size is that of the lying pill even when rotation is not 0; the turn is passed on
    // separately.
    auto* view = new PillOverlayView(defaults, QSizeF(70 * scale, 28 * scale), rotation, Clock::system(), scheduler);
    // The level is captured by value because the view keeps asking for it after this function has
    // returned.
    view->setLevelProvider([level] { return level; });
    // A few frames of a steady voice, so the smoothed level has risen.
    for (int i = 0; i < 8; ++i)
        (void)view->nextFrame();
    // Set after the eight frames, so the level has risen before the pill turns busy.
    view->setBusy(busy);
    view->setThinking(phase, QDateTime::currentDateTime().addMSecs(-400));
    view->setThinkingWords(words);
    return view;
}

QWidget* veil(bool targets, const QString& nearest)
{
    // The rectangle and the fixed size must agree, as both describe the same 480 × 300 screen.
    auto* view = new DragTargetsOverlay::VeilView(QRectF(0, 0, 480, 300));
    view->setFixedSize(480, 300);
    view->showsTargets = targets;
    view->nearest = nearest;
    return view;
}

UIShots::Scene scene(const QString& name, double width, double height, std::function<QWidget*()> build)
{
    // The colour scheme is ignored here: build runs the same way for either one. It is copied into
    // the scene, so the caller's function may go away.
    return { name, width, height, [build](ColorScheme) { return build(); } };
}
} // namespace

QList<UIShots::Scene> scenes(const UserDefaults& defaults, Scheduler& scheduler)
{
    // The functions hold defaults and scheduler by reference, so both must outlive the returned
    // list and not just this call.
    return {
        scene(QStringLiteral("overlay-bar-resting"), 160, 80,
            [&defaults, &scheduler] {
                // The default bar of 44 × 8 with 4 pt of room on every side gives 52 × 16.
                return bar(defaults, scheduler, { .size = { 52, 16 } });
            }),
        scene(QStringLiteral("overlay-bar-expanding"), 200, 80,
            [&defaults, &scheduler] {
                return bar(defaults, scheduler, { .progress = 0.7, .size = { 140, 44 } });
            }),
        scene(QStringLiteral("overlay-bar-expanded"), 200, 80,
            [&defaults, &scheduler] {
                return bar(defaults, scheduler, { .progress = 1, .size = { 140, 44 } });
            }),
        scene(QStringLiteral("overlay-bar-left"), 80, 120,
            [&defaults, &scheduler] {
                // The resting size with its axes swapped, as the bar stands upright on a side
                // edge.
                return bar(defaults, scheduler, { .edge = QStringLiteral("left"), .size = { 16, 52 } });
            }),
        scene(QStringLiteral("overlay-bar-to-pill"), 160, 80,
            [&defaults, &scheduler] {
                // The pill's 70 × 28 plus the same 4 pt of room.
                return bar(defaults, scheduler, { .progress = 1, .dictationProgress = 1, .size = { 78, 36 } });
            }),
        scene(QStringLiteral("overlay-bar-phase"), 240, 90,
            [&defaults, &scheduler] {
                return bar(defaults, scheduler,
                    { .progress = 1,
                        .dictationProgress = 1,
                        .phase = CaretIndicatorPhase::writing,
                        .words = 12,
                        .size = { 78, 36 } });
            }),
        scene(QStringLiteral("overlay-bar-drag-badge"), 120, 120,
            [&defaults, &scheduler] {
                return bar(defaults, scheduler, { .progress = 1, .badge = true, .size = { 64, 64 } });
            }),
        scene(QStringLiteral("overlay-pill-waveform"), 160, 80,
            [&defaults, &scheduler] {
                return pill(defaults, scheduler, 1, 0, 0.8f, false, std::nullopt, std::nullopt);
            }),
        scene(QStringLiteral("overlay-pill-quiet"), 160, 80,
            [&defaults, &scheduler] {
                // Level 0 shows the pill in silence; the setup otherwise matches the waveform
                // scene.
                return pill(defaults, scheduler, 1, 0, 0.0f, false, std::nullopt, std::nullopt);
            }),
        scene(QStringLiteral("overlay-pill-busy"), 160, 80,
            [&defaults, &scheduler] {
                // Same level as in the waveform scene, so the difference between the two pictures
                // comes from busy alone.
                return pill(defaults, scheduler, 1, 0, 0.8f, true, std::nullopt, std::nullopt);
            }),
        scene(QStringLiteral("overlay-pill-large"), 320, 120,
            [&defaults, &scheduler] {
                // Scale 3 makes the pill 210 × 84, which still leaves space around it in the 320 ×
                // 120 canvas.
                return pill(defaults, scheduler, 3, 0, 0.6f, false, std::nullopt, std::nullopt);
            }),
        scene(QStringLiteral("overlay-pill-listening"), 320, 120,
            [&defaults, &scheduler] {
                return pill(defaults, scheduler, 3, 0, 0.5f, false, CaretIndicatorPhase::listening, std::nullopt);
            }),
        scene(QStringLiteral("overlay-pill-writing"), 320, 120,
            [&defaults, &scheduler] {
                // A count of 1 tries the smallest nonzero number of words, where the bar's phase
                // scene has 12.
                return pill(defaults, scheduler, 3, 0, 0.5f, false, CaretIndicatorPhase::writing, 1);
            }),
        scene(QStringLiteral("overlay-pill-writing-small"), 160, 80,
            [&defaults, &scheduler] {
                // The state of the large writing scene at scale 1, to show what becomes of it in
                // 70 × 28.
                return pill(defaults, scheduler, 1, 0, 0.5f, false, CaretIndicatorPhase::writing, 1);
            }),
        scene(QStringLiteral("overlay-pill-right"), 80, 140,
            [&defaults, &scheduler] {
                // 105 × 42 turned by -90 degrees stands 42 wide and 105 high, hence the upright
                // canvas.
                return pill(defaults, scheduler, 1.5, -90, 0.7f, false, std::nullopt, std::nullopt);
            }),
        scene(QStringLiteral("overlay-veil-targets"), 520, 340, [] { return veil(true, QStringLiteral("bottom")); }),
        scene(QStringLiteral("overlay-veil-other-screen"), 520, 340,
            [] { return veil(false, QStringLiteral("bottom")); }),
    };
}

} // namespace OverlayScenes
