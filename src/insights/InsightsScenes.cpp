/*
 * Builds the widgets for still pictures of the insights screen and the highlights card from
 * synthetic histories and fixed sample figures. scenes() and highlightsShots() return lists of
 * named sizes with a builder each; a widget and its data come into being only when its builder is
 * called. The insights screens run on a frozen clock that is also their scheduler, while the
 * highlights shots use the scheduler the caller passes in.
 */
#include "insights/InsightsScenes.h"

#include "history/InsightsComputation.h"
#include "insights/HighlightsCardView.h"
#include "insights/HighlightsData.h"
#include "insights/HighlightsSheet.h"
#include "insights/DesktopAppIcons.h"
#include "insights/DesktopAppNames.h"
#include "insights/InsightsView.h"
#include "insights/SyntheticHistory.h"
#include "platform/Clock.h"

namespace InsightsScenes {

namespace {

// Still frames: time stands at a fixed afternoon and nothing scheduled ever runs.
class SceneClock final : public Clock, public Scheduler {
public:
    // A fixed moment in UTC, matching the zone in sceneServices, so days and streaks do not shift
    // with the machine's time or zone.
    QDateTime now() const override { return QDateTime(QDate(2026, 3, 18), QTime(15, 0), QTimeZone::utc()); }
    std::chrono::milliseconds uptime() const override { return std::chrono::milliseconds(0); }
    // The callback is dropped, but each call still returns a new token, starting at 1, so callers
    // can tell their tokens apart.
    Token schedule(std::chrono::milliseconds, std::function<void()>) override { return ++m_next; }
    void cancel(Token) override { }

private:
    Token m_next = 0;
};

SceneClock& sceneClock()
{
    // Static because the services keep plain pointers to it, which must stay valid as long as a
    // view uses them.
    static SceneClock clock;
    return clock;
}

// No account switch is heard in a still frame: no store.
InsightsView::Services sceneServices()
{
    InsightsView::Services s;
    s.sources = InsightsLoader::unread();
    s.appIcons = std::make_shared<DesktopAppIcons>();
    s.clock = &sceneClock();
    s.scheduler = &sceneClock();
    s.zone = QTimeZone::utc();
    s.firstWeekday = Qt::Monday;
    s.appNames = std::make_shared<DesktopAppNames>(nullptr);
    s.highlights = std::make_shared<NullHighlightsPresenter>();
    s.screenshotMode = true;
    return s;
}

std::vector<TranscriptionRecord> fullHistory()
{
    return SyntheticHistory::records(sceneClock().now(), 2000, 90);
}

// Feeds the locked voice scene, so its total must stay below the 2,000 words at which the voice
// tab unlocks. fullHistory must stay at or above them for the open one.
std::vector<TranscriptionRecord> shortHistory()
{
    return SyntheticHistory::records(sceneClock().now(), 24, 10);
}

QWidget* screen(std::vector<TranscriptionRecord> records, const QString& tab)
{
    // Created without a parent, so whoever calls the builder takes over the widget. The tab is
    // chosen before the reload.
    auto* view = new InsightsView(std::move(records), false, sceneServices());
    view->selectTab(tab);
    view->reload(false);
    return view;
}

// A busy Italian account: every figure large, three applications.
HighlightsData italianSample()
{
    HighlightsData data;
    data.parole = 128450;
    data.dettature = 2140;
    data.giorniAttivi = 96;
    data.seriePiuLunga = 21;
    data.paroleAlMinuto = 138;
    data.correzioni = 5320;
    data.appPiuUsate = { QStringLiteral("com.anthropic.claudefordesktop"), QStringLiteral("com.apple.Terminal"),
        QStringLiteral("com.apple.Safari") };
    return data;
}

// A sparse English account: no pace, no corrections, no applications.
HighlightsData sparseEnglishSample()
{
    // The fields not set here keep their defaults, and those defaults are what makes this the
    // sparse case.
    HighlightsData data;
    data.parole = 9800;
    data.dettature = 210;
    data.giorniAttivi = 14;
    data.seriePiuLunga = 1;
    return data;
}

QWidget* card(const HighlightsData& data, HighlightsCardColor colour, const QString& lang, Scheduler& scheduler)
{
    auto* view = new HighlightsCardView(data, colour, scheduler, lang);
    view->setAnimate(true);
    return view;
}

} // namespace

QList<UIShots::Scene> scenes()
{
    // Each builder generates its own history when called, so the scenes share no records. The
    // colour scheme argument is ignored.
    QList<UIShots::Scene> out {
        { QStringLiteral("insights-usage"), 940, 720,
            [](ColorScheme) { return screen(fullHistory(), QStringLiteral("usage")); } },
        { QStringLiteral("insights-voice"), 940, 720,
            [](ColorScheme) { return screen(fullHistory(), QStringLiteral("voice")); } },
        { QStringLiteral("insights-voice-locked"), 940, 720,
            [](ColorScheme) { return screen(shortHistory(), QStringLiteral("voice")); } },
        { QStringLiteral("insights-empty"), 940, 720, [](ColorScheme) { return screen({}, QStringLiteral("usage")); } },
    };
    return out;
}

QList<UIShots::FileShot> highlightsShots(UserDefaults& defaults, Scheduler& scheduler)
{
    QList<UIShots::FileShot> shots;
    for (HighlightsCardColor colour : HighlightsCardColors::allCases())
        shots.append({ QStringLiteral("highlights-") + HighlightsCardColors::rawValue(colour) + QStringLiteral("-it"),
            HighlightsCardView::cardWidth, HighlightsCardView::cardHeight, ColorScheme::light,
            [colour, &scheduler] { return card(italianSample(), colour, QStringLiteral("it"), scheduler); } });
    shots.append({ QStringLiteral("highlights-scarno-en"), HighlightsCardView::cardWidth,
        HighlightsCardView::cardHeight, ColorScheme::light, [&scheduler] {
            return card(sparseEnglishSample(), HighlightsCardColor::yellow, QStringLiteral("en"), scheduler);
        } });
    // The sheet as a whole, with its own fixed size rather than the card's, and a callback that
    // does nothing.
    shots.append({ QStringLiteral("highlights-riquadro-it"), 548, 470, ColorScheme::light, [&defaults, &scheduler] {
                      return new HighlightsSheet(
                          italianSample(), [] {}, defaults, scheduler);
                  } });
    return shots;
}

} // namespace InsightsScenes
