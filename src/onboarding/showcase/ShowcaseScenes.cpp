/*
 * Builds the named still pictures of the onboarding illustrations and hands them to the screenshot
 * renderer. scenes() pairs a name and a canvas size with a closure, so no widget exists until that
 * closure is called; the helpers above it create the widget, fix its size and put it at a chosen
 * moment. Film, explainer, mini home and dock get a stopped clock, while the two hero pictures
 * take the system clock and the caller's scheduler. The explainer's frozen time is shared state:
 * building its scene sets it, and render() clears it after the pictures are written.
 */
#include "onboarding/showcase/ShowcaseScenes.h"

#include "onboarding/showcase/AgenticDemoView.h"
#include "onboarding/showcase/AgenticModeAnimation.h"
#include "onboarding/showcase/AICleanupAnimation.h"
#include "onboarding/showcase/GreetingLine.h"
#include "onboarding/showcase/QVAppDock.h"
#include "onboarding/showcase/QVGetIPhoneBanner.h"
#include "onboarding/showcase/QVHomeMiniView.h"
#include "uikit/QVHeroMessage.h"
#include "uikit/StillClock.h"
#include "uikit/StillScheduler.h"

#include <QHBoxLayout>
#include <QTimeZone>
#include <QVBoxLayout>

namespace {
// The showcase's still frames stand a second into their clocks; nothing scheduled runs (stillFrames()).
StillClock& stillClockAt(const QDateTime& now)
{
    return keptStillClock(now, std::chrono::seconds(1));
}

// The colour scheme handed to the closure is dropped, so the same builder serves light and dark.
UIShots::Scene scene(const QString& name, double width, double height, std::function<QWidget*()> build)
{
    return { name, width, height, [build = std::move(build)](ColorScheme) { return build(); } };
}

// The moment of the reference clock whose entry shows example k.
QDateTime cleanupMoment(int k)
{
    // Examples stand 2800 ms apart from the start of 2001: k = 3 gives 8400 ms, so 00:00:08.400.
    // Counting in UTC keeps the moment the same whatever the machine's time zone.
    return QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc()).addMSecs(qint64(k * 2800));
}

// The layout makes inner a child of box, so deleting the returned box deletes both.
QWidget* padded(QWidget* inner, int margin)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(inner);
    return box;
}

QWidget* film(const UserDefaults& defaults, double t)
{
    auto* view = new AgenticDemoView(nullptr, defaults, stillClockAt(QDateTime::currentDateTime()), stillFrames());
    view->setFixedSize(1280, 800);
    // The clock holds today's date, but the moment of the film comes from here. It is set before
    // refresh() so that the refresh works with it.
    view->frozenTime = t;
    view->refresh();
    return view;
}

QWidget* explainer(
    const UserDefaults& defaults, const std::shared_ptr<const NotchedScreen>& screens, double t, int width = 680)
{
    // The time belongs to the timeline class, not to this view. It is set before the view is
    // constructed, and it stays in force for whatever is built next until another call changes it.
    AgenticDemoTimeline::setFrozenTime(t);
    auto& clock = stillClockAt(QDateTime::currentDateTime());
    auto* view = new AgenticModeAnimation(screens, nullptr, defaults, clock, stillFrames());
    view->setFixedWidth(width);
    return view;
}

QWidget* homeMini(const UserDefaults& defaults, QVHomeMode mode, const QString& hex)
{
    auto& clock = stillClockAt(QDateTime::currentDateTime());
    auto* view = new QVHomeMiniView(defaults, mode, hex, false, nullptr, clock, stillFrames());
    view->setFixedSize(260, 170);
    return view;
}

QWidget* dock(std::optional<int> hoverIcon, std::optional<QString> launching)
{
    auto& clock = stillClockAt(QDateTime::currentDateTime());
    auto* view = new QVAppDock(defaultDockApps(), { QStringLiteral("claude"), QStringLiteral("notes") }, 54, {},
        nullptr, clock, stillFrames());
    view->setFixedSize(view->sizeHint());
    if (hoverIcon)
        view->setHoverX(view->metrics().dockCenters(int(defaultDockApps().size())).value(*hoverIcon));
    // The click comes before the clock moves on, so in the picture the launch is 110 ms old.
    // Advancing first would show it at its very start.
    if (launching)
        view->click(*launching);
    // Lights mid-launch or settled.
    clock.advance(std::chrono::milliseconds(launching ? 110 : 2000));
    return view;
}
} // namespace

namespace ShowcaseScenes {

QList<UIShots::Scene> scenes(
    const UserDefaults& defaults, std::shared_ptr<const NotchedScreen> screens, Scheduler& scheduler)
{
    QList<UIShots::Scene> list;
    const struct {
        const char* name;
        int example;
        bool enabled;
    } cleanups[] = { { "showcase-ai-cleanup-mail", 0, true }, { "showcase-ai-cleanup-terminal", 3, true },
        { "showcase-ai-cleanup-dimmed", 1, false } };
    for (const auto& c : cleanups) {
        // c refers to an element of a local array that is gone when the closure runs, so the
        // closure takes its own copy.
        list << scene(QLatin1String(c.name), 620, 300, [c] {
            auto& clock = stillClockAt(cleanupMoment(c.example));
            auto* view = new AICleanupAnimation(c.enabled, nullptr, clock, stillFrames());
            view->setFixedWidth(580);
            return view;
        });
    }
    // The moment is part of the name, to keep the pictures apart. Two decimals hold 4.55 exactly,
    // and 0.2 becomes showcase-agent-film-0.20.
    for (double t : { 0.2, 2.5, 3.3, 4.55, 7.0, 9.7, 10.2, 10.8, 12.0, 14.0 })
        list << scene(QStringLiteral("showcase-agent-film-%1").arg(t, 0, 'f', 2), 1280, 800,
            [&defaults, t] { return film(defaults, t); });
    // screens is captured by value, so the list shares its ownership; defaults is captured by
    // reference and has to stay alive until the pictures are built.
    for (double t : { 4.6, 7.0 })
        list << scene(QStringLiteral("showcase-agent-explainer-%1").arg(t, 0, 'f', 1), 720, 480,
            [&defaults, t, screens] { return explainer(defaults, screens, t); });
    // As wide as the settings window's agents group gives it.
    list << scene(QStringLiteral("showcase-agent-explainer-narrow-7.0"), 600, 520,
        [&defaults, screens] { return explainer(defaults, screens, 7.0, 540); });
    list << scene(QStringLiteral("showcase-home-mini-bar"), 300, 200, [&defaults] {
        return homeMini(defaults, QVHomeMode::bar, QStringLiteral("#141516"));
    }) << scene(QStringLiteral("showcase-home-mini-notch"), 300, 200, [&defaults] {
        return homeMini(defaults, QVHomeMode::notch, QStringLiteral("#141516"));
    }) << scene(QStringLiteral("showcase-home-mini-notch-pink"), 300, 200, [&defaults] {
        return homeMini(defaults, QVHomeMode::notch, QStringLiteral("#F1DBFC"));
    }) << scene(QStringLiteral("showcase-home-mini-bar-blue"), 300, 200, [&defaults] {
        return homeMini(defaults, QVHomeMode::bar, QStringLiteral("#78A0C8"));
    });
    list << scene(QStringLiteral("showcase-dock-rest"), 600, 220, [] { return dock(std::nullopt, std::nullopt); })
         << scene(QStringLiteral("showcase-dock-hover"), 600, 220, [] { return dock(2, std::nullopt); })
         << scene(QStringLiteral("showcase-dock-launch"), 600, 220,
                [] { return dock(std::nullopt, QStringLiteral("gmail")); });
    list << scene(QStringLiteral("showcase-iphone-banner"), 820, 264, [] {
        return padded(new QVGetIPhoneBanner(), 30);
    }) << scene(QStringLiteral("showcase-iphone-mockup"), 220, 320, [] { return new QViPhoneMockup(118); });
    list << scene(QStringLiteral("showcase-hero-conversation"), 620, 300, [&scheduler] {
        auto* view = new QVHeroConversation(
            { { QVSpeaker::kip, QStringLiteral("Are we still on for the demo tomorrow?") },
                { QVSpeaker::mireva, QStringLiteral("Yes, at three. I'll bring the new build.") },
                { QVSpeaker::ondine, QStringLiteral("Perfect, see you there!") },
                { QVSpeaker::korvin, QStringLiteral("Count me in.") } },
            1.2, 0, 20, std::nullopt, nullptr, Clock::system(), scheduler);
        view->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // The height depends on how the text wraps, so it is asked for at the same width that is
        // then fixed.
        view->setFixedSize(540, view->heightForWidth(540));
        return view;
    });
    list << scene(QStringLiteral("showcase-hero-stacked"), 420, 160, [&scheduler] {
        auto* view = new QVHeroMessage(voice(QVSpeaker::korvin), QStringLiteral("Dictate anywhere, in any app."),
            std::nullopt, std::nullopt, false, 22, true, nullptr, Clock::system(), scheduler);
        view->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        view->setFixedSize(380, view->heightForWidth(380));
        return view;
    });
    list << scene(QStringLiteral("showcase-greeting"), 360, 90, [] {
        // A fixed morning keeps the greeting the same at whatever hour the pictures are made.
        const QDateTime morning(QDate(2026, 9, 15), QTime(9, 41));
        auto* view = new QVGreetingBarView(greetingAttributedText(QStringLiteral("Mireva"), 18, morning));
        view->setFixedSize(view->sizeHint());
        return view;
    });
    return list;
}

int render(const QString& directory, const UserDefaults& defaults, std::shared_ptr<const NotchedScreen> screens,
    Scheduler& scheduler)
{
    const int written = UIShots::renderScenes(scenes(defaults, std::move(screens), scheduler), directory);
    // Building an explainer leaves the shared timeline stopped. Clearing it here, once the
    // renderer has returned, keeps that moment from reaching explainers built later in the same
    // process.
    AgenticDemoTimeline::setFrozenTime(std::nullopt);
    return written;
}

} // namespace ShowcaseScenes
