#include "insights/InsightsScenes.h"

#include "history/InsightsComputation.h"
#include "insights/HighlightsCardView.h"
#include "insights/HighlightsData.h"
#include "insights/HighlightsSheet.h"
#include "insights/InsightsView.h"
#include "insights/SyntheticHistory.h"
#include "platform/Clock.h"

namespace InsightsScenes {

namespace {

// Still frames: time stands at a fixed afternoon and nothing scheduled ever runs.
class SceneClock final : public Clock, public Scheduler {
public:
    QDateTime now() const override { return QDateTime(QDate(2026, 3, 18), QTime(15, 0), QTimeZone::utc()); }
    std::chrono::milliseconds uptime() const override { return std::chrono::milliseconds(0); }
    Token schedule(std::chrono::milliseconds, std::function<void()>) override { return ++m_next; }
    void cancel(Token) override { }

private:
    Token m_next = 0;
};

SceneClock& sceneClock()
{
    static SceneClock clock;
    return clock;
}

InsightsView::Services sceneServices()
{
    InsightsView::Services s = InsightsView::Services::shared();
    s.clock = &sceneClock();
    s.scheduler = &sceneClock();
    s.zone = QTimeZone::utc();
    s.firstWeekday = Qt::Monday;
    s.nameOverrides = [] { return QMap<QString, QString>(); };
    s.presentHighlights = {};
    s.screenshotMode = true;
    return s;
}

std::vector<TranscriptionRecord> fullHistory()
{
    return SyntheticHistory::records(sceneClock().now(), 2000, 90);
}

std::vector<TranscriptionRecord> shortHistory()
{
    return SyntheticHistory::records(sceneClock().now(), 24, 10);
}

QWidget* screen(std::vector<TranscriptionRecord> records, const QString& tab)
{
    auto* view = new InsightsView(std::move(records), false, sceneServices());
    view->selectTab(tab);
    view->reload(false);
    return view;
}

HighlightsData highlights()
{
    return HighlightsData(computeInsights(fullHistory(), std::nullopt, QTimeZone::utc(), sceneClock().now()));
}

} // namespace

QList<UIShots::Scene> scenes()
{
    QList<UIShots::Scene> out {
        { QStringLiteral("insights-usage"), 940, 720,
            [](ColorScheme) { return screen(fullHistory(), QStringLiteral("usage")); } },
        { QStringLiteral("insights-voice"), 940, 720,
            [](ColorScheme) { return screen(fullHistory(), QStringLiteral("voice")); } },
        { QStringLiteral("insights-voice-locked"), 940, 720,
            [](ColorScheme) { return screen(shortHistory(), QStringLiteral("voice")); } },
        { QStringLiteral("insights-empty"), 940, 720, [](ColorScheme) { return screen({}, QStringLiteral("usage")); } },
        { QStringLiteral("highlights-sheet"), HighlightsSheet::sheetWidth, 470,
            [](ColorScheme) { return new HighlightsSheet(highlights(), [] {}); } },
    };
    for (HighlightsCardColor colour : HighlightsCardColors::allCases()) {
        out.append({ QStringLiteral("highlights-card-") + HighlightsCardColors::rawValue(colour),
            HighlightsCardView::cardWidth, HighlightsCardView::cardHeight,
            [colour](ColorScheme) { return new HighlightsCardView(highlights(), colour); } });
    }
    return out;
}

} // namespace InsightsScenes
