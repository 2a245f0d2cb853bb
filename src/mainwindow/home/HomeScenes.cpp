/*
 * Builds the widgets that the offscreen renderer draws, each from fixed sample data and a fixed
 * time so that a scene does not depend on the day it runs. Resting scenes go through page() and
 * settled(); scenes caught in mid-animation go through midway(), which gives the page a clock of
 * its own and advances it by hand. The toast center, the settings and the still clock are function
 * statics shared by the scenes, so they outlive the pages that hold pointers to them.
 */
#include "mainwindow/home/HomeScenes.h"

#include "history/InsightsComputation.h"
#include "mainwindow/home/DictationHomeView.h"
#include "mainwindow/home/HomeFeedbackCard.h"
#include "mainwindow/home/HomeFeedbackSending.h"
#include "mainwindow/home/StatisticsColumn.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "uikit/QVToastCenter.h"
#include "uikit/StillClock.h"
#include "uikit/StillScheduler.h"

#include <QTemporaryDir>
#include <QTimer>

#include <list>
#include <map>

namespace HomeScenes {

namespace {

// Still frames: time stands at a fixed morning and nothing scheduled ever runs (stillFrames()).
StillClock& still()
{
    // The time is given in UTC, as is the zone in sceneServices(), so row times and day boundaries
    // do not follow the machine's zone.
    static StillClock clock(QDateTime(QDate(2025, 3, 14), QTime(10, 30), QTimeZone::utc()));
    return clock;
}

// Frames of an animation: the same fixed morning, and a monotonic time that moves only when the
// scene says so, running the frames that fall due.
class MotionClock final : public Clock, public Scheduler {
public:
    QDateTime now() const override { return still().now(); }
    std::chrono::milliseconds uptime() const override { return m_uptime; }
    Token schedule(std::chrono::milliseconds delay, std::function<void()> work) override
    {
        // The key is the due time, then the token. Work due at the same moment therefore runs in
        // the order it was scheduled, and two entries never collide.
        m_work.emplace(std::pair(m_uptime + delay, ++m_next), std::move(work));
        return m_next;
    }
    void cancel(Token token) override
    {
        // The map is ordered by due time, so finding a token means scanning the entries. A token
        // that has already run matches nothing.
        std::erase_if(m_work, [token](const auto& entry) { return entry.first.second == token; });
    }
    // Runs the work due within the span in order, setting the time to each entry's due moment
    // first. From 1000, advance(70) ends at 1070: work due at 1016 sees an uptime of 1016, and if
    // it schedules more work 16 ms later, that runs at 1032 in the same call.
    void advance(std::chrono::milliseconds by)
    {
        const std::chrono::milliseconds end = m_uptime + by;
        while (!m_work.empty() && m_work.begin()->first.first <= end) {
            auto entry = m_work.begin();
            m_uptime = entry->first.first;
            // The work is moved out and its entry erased before the call, because the work may
            // itself schedule or cancel and so change the map.
            std::function<void()> work = std::move(entry->second);
            m_work.erase(entry);
            work();
        }
        // The last piece of work may have been due before the end, so the clock still has to cover
        // the rest of the span.
        m_uptime = end;
    }

private:
    std::chrono::milliseconds m_uptime { 1000 };
    std::map<std::pair<std::chrono::milliseconds, Token>, std::function<void()>> m_work;
    Token m_next = 0;
};

// A scene's clock outlives its page (the rows' animations cancel their frames on the way out).
MotionClock& newMotionClock()
{
    // A list keeps its elements in place as it grows, so references handed out earlier stay valid
    // when another scene adds a clock. A vector could move them.
    static std::list<MotionClock> clocks;
    return clocks.emplace_back();
}

QVToastCenter& sceneToasts()
{
    // Toasts stay on the still clock and scheduler even for pages made by midway(), which replaces
    // only the page's own clock and scheduler.
    static QVToastCenter toasts(still(), stillFrames(), [] {});
    return toasts;
}

// The scenes' own settings, apart from the user's.
UserDefaults& sceneDefaults()
{
    // The folder is declared first so that it exists before the settings need its path and is
    // removed only after they are destroyed. The settings are shared, so a value written by one
    // scene can be read by a later one.
    static QTemporaryDir folder;
    static UserDefaults defaults(folder.filePath(QStringLiteral("defaults.json")));
    return defaults;
}

DictationHomeServices sceneServices()
{
    DictationHomeServices s;
    s.toasts = &sceneToasts();
    s.clock = &still();
    s.scheduler = &stillFrames();
    s.defaults = &sceneDefaults();
    s.zone = QTimeZone::utc();
    return s;
}

// The timestamp counts back from the fixed 10:30, so 12 minutes ago is 10:18 on the same day.
TranscriptionRecord sample(int minutesAgo, const QString& raw, const QString& finalText)
{
    TranscriptionRecord record = TranscriptionRecord::make(
        still().now().addSecs(-60 * minutesAgo), raw, finalText, QStringLiteral("org.gnome.TextEditor"), 8.0);
    return record;
}

// An absent list is passed on as such, distinct from an empty one; the new-user scene relies on
// this.
DictationHomeView* page(std::optional<std::vector<TranscriptionRecord>> records)
{
    auto* view = new DictationHomeView(sceneServices(), std::move(records));
    view->reload();
    return view;
}

// A still page in the state the setup leaves, its animations at their end.
DictationHomeView* settled(DictationHomeView* view)
{
    view->settleMotion();
    return view;
}

// The demo page caught the given time after the change: the setup runs first (at rest), the change
// once the page is laid out in its frame, so what depends on the rows' heights starts from them.
DictationHomeView* midway(std::function<void(DictationHomeView&)> setup, std::function<void(DictationHomeView&)> change,
    std::chrono::milliseconds after)
{
    MotionClock& clock = newMotionClock();
    DictationHomeServices services = sceneServices();
    // One object serves as both clock and scheduler, so the time the page reads and the frames it
    // is sent advance together.
    services.clock = &clock;
    services.scheduler = &clock;
    auto* view = new DictationHomeView(std::move(services), sampleRecords());
    view->reload();
    if (setup)
        setup(*view);
    // Ends whatever the setup started, so that only the change is in motion when the frame is
    // caught.
    view->settleMotion();
    // A zero timer fires once control is back in the event loop, after the caller has received the
    // page. With the view as context, the call is dropped if the view is destroyed first. The
    // clock can be captured by reference because newMotionClock() keeps it until the program ends.
    QTimer::singleShot(0, view, [view, &clock, change, after] {
        change(*view);
        // The change has to come first: it sets the animation's start time and schedules its
        // frames, which this then plays up to the wanted moment.
        clock.advance(after);
    });
    return view;
}

HomeFeedbackCard* card()
{
    // The card receives a reference to the sender, not a share in it, so the static pointer is
    // what keeps the sender alive.
    static std::shared_ptr<HomeFeedbackSending> sender = HomeFeedbackSending::makeNull();
    return new HomeFeedbackCard(*sender, stillFrames(), sceneDefaults(), [] {});
}

} // namespace

// Newest first, spread over three consecutive days: five records on 14 March, then 1500 minutes
// back (13 March, 09:30) and 3000 minutes back (12 March, 08:30). Scenes pick records by position,
// the first for hovering and index 2 for editing and notices, so changing the order changes what
// they show.
std::vector<TranscriptionRecord> sampleRecords()
{
    std::vector<TranscriptionRecord> records;
    auto add = [&](TranscriptionRecord r) { records.push_back(std::move(r)); };
    TranscriptionRecord first = sample(12, QStringLiteral("ciao marco ti confermo la riunione di domani alle dieci"),
        QStringLiteral("Ciao Marco, ti confermo la riunione di domani alle 10."));
    // The file name is built from the record's id, so it can be set only once make() has returned
    // the record.
    first.audioFile = first.id + QStringLiteral(".m4a");
    add(first);
    TranscriptionRecord second = sample(47, QStringLiteral("ricordami di comprare il caffè e il latte"),
        QStringLiteral("Ricordami di comprare il caffè e il latte."));
    second.title = QStringLiteral("Spesa");
    add(second);
    TranscriptionRecord third = sample(95,
        QStringLiteral("allora il rilascio slitta a giovedì perché dobbiamo ancora sistemare i test di integrazione "
                       "del modulo di sincronizzazione"),
        QStringLiteral("Il rilascio slitta a giovedì: dobbiamo ancora sistemare i test di integrazione del modulo di "
                       "sincronizzazione e rivedere la migrazione del database prima di aprire la beta ai primi "
                       "clienti. Ne parliamo alla riunione di domani con tutto il team."));
    third.audioFile = third.id + QStringLiteral(".m4a");
    // This record has no AI text, although its final text differs from the raw one.
    third.aiText = std::nullopt;
    add(third);
    TranscriptionRecord fourth
        = sample(180, QStringLiteral("grazie mille a presto"), QStringLiteral("Grazie mille, a presto!"));
    fourth.aiText = QStringLiteral("Grazie mille, a presto!");
    // Here the final text goes back to the raw words while the AI text keeps the polished version,
    // so the two differ.
    fourth.finalText = fourth.raw;
    add(fourth);
    add(sample(260, QStringLiteral("nota per me stesso controllare le fatture di febbraio"),
        QStringLiteral("Nota per me: controllare le fatture di febbraio.")));
    add(sample(1500, QStringLiteral("buongiorno a tutti"), QStringLiteral("Buongiorno a tutti.")));
    add(sample(3000, QStringLiteral("scrivi a giulia per il preventivo"),
        QStringLiteral("Scrivi a Giulia per il preventivo.")));
    return records;
}

// Each scene holds a function that builds a new widget when called, so no widget is shared between
// scenes. The color scheme argument is left unused by these functions.
QList<UIShots::Scene> scenes()
{
    return {
        { QStringLiteral("home-page"), 900, 760,
            [](ColorScheme) {
                auto* view = page(sampleRecords());
                view->rowHoverChanged(true, view->records().front());
                return settled(view);
            } },
        { QStringLiteral("home-page-editing"), 900, 760,
            [](ColorScheme) {
                auto* view = page(sampleRecords());
                view->applyShotPreset({ 2, HomeShotPreset::State::editing });
                return settled(view);
            } },
        { QStringLiteral("home-page-notice"), 900, 760,
            [](ColorScheme) {
                auto* view = page(sampleRecords());
                view->applyShotPreset({ 2, HomeShotPreset::State::noticeLearned });
                return settled(view);
            } },
        { QStringLiteral("home-page-search"), 900, 760,
            [](ColorScheme) {
                auto* view = page(sampleRecords());
                view->setSearching(true);
                // None of the sample texts contains this query, so the page has no match to list.
                view->setQuery(QStringLiteral("xyz "));
                return settled(view);
            } },
        // Frames in the middle of the page's animations.
        { QStringLiteral("home-search-opening"), 900, 760,
            [](ColorScheme) {
                return midway(
                    {}, [](DictationHomeView& v) { v.setSearching(true); }, std::chrono::milliseconds(70));
            } },
        { QStringLiteral("home-search-closing"), 900, 760,
            [](ColorScheme) {
                return midway(
                    [](DictationHomeView& v) {
                        v.setSearching(true);
                        // The setup leaves the search open with a query that only the second
                        // sample contains. midway() settles it, so the closing starts from a fully
                        // open search.
                        v.setQuery(QStringLiteral("caffè"));
                    },
                    [](DictationHomeView& v) { v.closeSearch(); }, std::chrono::milliseconds(110));
            } },
        { QStringLiteral("home-banner-closing"), 900, 760,
            [](ColorScheme) {
                return midway(
                    {}, [](DictationHomeView& v) { v.hideBanner(); }, std::chrono::milliseconds(170));
            } },
        { QStringLiteral("home-row-hover-fading-in"), 900, 760,
            [](ColorScheme) {
                return midway(
                    {}, [](DictationHomeView& v) { v.rowHoverChanged(true, v.records().front()); },
                    std::chrono::milliseconds(40));
            } },
        { QStringLiteral("home-row-editor-opening"), 900, 760,
            [](ColorScheme) {
                // Index 2 needs at least three visible records; the empty setup leaves no query
                // that could hide some.
                return midway(
                    {}, [](DictationHomeView& v) { v.openCorrectionEditor(v.visibleRecords().at(2)); },
                    std::chrono::milliseconds(60));
            } },
        { QStringLiteral("home-row-notice-arriving"), 900, 760,
            [](ColorScheme) {
                return midway(
                    {},
                    [](DictationHomeView& v) {
                        v.showRowNotice(v.visibleRecords().at(2).id, HomeRowNotice::Kind::learned);
                    },
                    std::chrono::milliseconds(60));
            } },
        { QStringLiteral("home-row-notice-leaving"), 900, 760,
            [](ColorScheme) {
                return midway(
                    {},
                    [](DictationHomeView& v) {
                        v.showRowNotice(v.visibleRecords().at(2).id, HomeRowNotice::Kind::learned);
                    },
                    DictationHomeView::noticeLifetime + std::chrono::milliseconds(170));
            } },
        { QStringLiteral("home-page-new"), 900, 760, [](ColorScheme) { return page(std::nullopt); } },
        { QStringLiteral("home-feedback-card"), 700, 200, [](ColorScheme) { return UIShots::padded(card(), 20); } },
        { QStringLiteral("home-feedback-card-expanded"), 700, 320,
            [](ColorScheme) {
                auto* c = card();
                c->expand();
                c->setRating(4);
                c->setText(QStringLiteral("Vorrei poter scegliere la lingua per ogni app."));
                return UIShots::padded(c, 20);
            } },
        { QStringLiteral("home-statistics"), 320, 820,
            [](ColorScheme) {
                auto* column = new StatisticsColumn;
                const auto records = sampleRecords();
                // No lifetime totals are given. The samples count 5, 1 and 1 dictations on their
                // three days, which heatLevel() turns into levels 3, 2 and 2.
                const auto figures = HomeStatistics::figures(records, std::nullopt, QTimeZone::utc(), still().now());
                column->setFigures(figures.data, figures.perDay, still().now().date());
                return UIShots::padded(column, 20);
            } },
    };
}

} // namespace HomeScenes
