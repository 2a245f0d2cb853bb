/*
 * Drives the insights screen with synthetic records, fake sources and a clock moved by hand, then
 * reads the cards, motion state and highlights back from the view. Figures reach a view in two
 * ways: handed to it when it is built, or loaded from its sources when it gets no records. A
 * reload, a tab change, a change notice from the sources or an account switch then updates the
 * cards. Expected figures are computed here from the same records, so an error in the program's
 * statistics is not repeated in the check.
 */
#include "insights/AppIcons.h"
#include "insights/HighlightsData.h"
#include "insights/HighlightsSheet.h"
#include "insights/InsightsCardView.h"
#include "insights/InsightsFormat.h"
#include "insights/InsightsHeader.h"
#include "insights/InsightsTabBar.h"
#include "insights/InsightsView.h"
#include "insights/SyntheticHistory.h"

#include "core/AccountScope.h"
#include "core/Localization.h"
#include "history/LifetimeStatsStore.h"
#include "platform/UserDefaults.h"
#include "support/DesktopTestHelpers.h"
#include "support/FakeInsightsSources.h"
#include "support/ManualClock.h"
#include "uikit/UIShots.h"

#include <gtest/gtest.h>

#include <QTest>

#include <QDialog>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <map>
#include <set>

namespace {

using Kind = CardItem::Kind;

// The time is fixed in UTC, as is the zone given to the view, so that day and month borders do not
// depend on the machine running the tests.
const QDateTime fixedNow(QDate(2026, 3, 18), QTime(15, 0), QTimeZone::utc());

// The figures of the records computed here, apart from the program's own computation: words are
// the runs of letters of the delivered text, a record is timed when it has more than a second.
struct Expected {
    qint64 words = 0;
    qint64 dictations = 0;
    qint64 wpm = 0;
    // Counts the timed dictations, and so equals the sum of the three speed bands.
    qint64 samples = 0;
    qint64 slow = 0, medium = 0, fast = 0;
    qint64 longest = 0;
    // Keyed by the target's identifier; records without a target share the empty key.
    std::map<QString, qint64> perApp;
    std::set<QDate> days;
};

Expected expectedFigures(const std::vector<TranscriptionRecord>& records)
{
    // Digits form words as well, so "alle 9" counts as two. The expression is static so that it is
    // compiled once and not at every call.
    static const QRegularExpression word(QStringLiteral("[\\p{L}\\p{N}]+"));
    Expected e;
    qint64 timedWords = 0;
    double seconds = 0;
    for (const TranscriptionRecord& r : records) {
        qint64 n = 0;
        for (auto it = word.globalMatch(r.finalText); it.hasNext(); it.next())
            ++n;
        e.words += n;
        e.longest = std::max(e.longest, n);
        ++e.dictations;
        e.perApp[r.targetBundleID.value_or(QString())] += 1;
        e.days.insert(r.timestamp.toUTC().date());
        // A record with no duration, one of a second or less, or no words still counts towards
        // words, dictations, apps and days, but is kept out of the speed figures.
        if (r.durationSeconds && *r.durationSeconds > 1.0 && n > 0) {
            timedWords += n;
            seconds += *r.durationSeconds;
            ++e.samples;
            // 20 words in 10 seconds give 120 words a minute, a medium pace. Exactly 100 and
            // exactly 160 are medium too.
            const double rate = double(n) / (*r.durationSeconds / 60.0);
            (rate < 100 ? e.slow : rate > 160 ? e.fast : e.medium) += 1;
        }
    }
    // The speed is all timed words over all timed minutes, not the mean of the single speeds: 10
    // words in 6 seconds and 100 in 30 give 110 words in 36 seconds, or 183, where the mean would
    // be 150. At least one timed record is needed, or this divides zero by zero.
    e.wpm = std::llround(double(timedWords) / (seconds / 60.0));
    return e;
}

// Builds services in which one manual clock both tells the time and schedules the work, so
// animations move only when a test advances it. The clock is held by pointer and must outlive the
// view. The readers report a failure when called, because a view that was handed its figures has
// no reason to load; tests of loading put in sources of their own.
InsightsView::Services testServices(ManualClock& clock, bool screenshot)
{
    InsightsView::Services s;
    auto sources = std::make_shared<FakeInsightsSources>();
    sources->readRecords = [] {
        // ADD_FAILURE marks the test as failed but carries on, so a value must still be returned.
        // The fatal ASSERT macros cannot be used in a function that returns one.
        ADD_FAILURE() << "the history was read";
        return std::vector<TranscriptionRecord>();
    };
    sources->readLocalStats = [] {
        ADD_FAILURE() << "the lifetime counters were read";
        return LifetimeStats();
    };
    sources->readRemoteCacheFile = [] {
        ADD_FAILURE() << "the other devices' cache was read";
        return QString();
    };
    s.sources = sources;
    s.clock = &clock;
    s.scheduler = &clock;
    s.zone = QTimeZone::utc();
    s.firstWeekday = Qt::Monday;
    s.appNames = std::make_shared<NullAppNames>();
    s.appIcons = std::make_shared<NullAppIconSource>();
    s.screenshotMode = screenshot;
    return s;
}

// Callers fetch the item again after a reload or a tab change instead of keeping the pointer,
// since the cards' content may have been replaced.
const CardItem* firstIn(const InsightsView& view, int card, Kind kind)
{
    return view.cards().at(card)->content().first(kind);
}

// The tests compare English texts, so the language is set before each one and put back to Italian
// afterwards. Each test gets a fresh clock that starts at the fixed time.
class InsightsScreen : public ::testing::Test {
protected:
    void SetUp() override { setAppLanguage(QStringLiteral("en")); }
    void TearDown() override { setAppLanguage(QStringLiteral("it")); }
    ManualClock clock { fixedNow };
};

TEST_F(InsightsScreen, TwoThousandDictationsOverNinetyDaysShowTheFiguresComputedFromTheRecords)
{
    const auto records = SyntheticHistory::records(fixedNow, 2000, 90);
    const Expected e = expectedFigures(records);
    // The voice tab opens at 2000 words, so with fewer the checks on that tab further down would
    // mean nothing.
    ASSERT_GE(e.words, 2000) << "the fixture must unlock the voice tab";

    InsightsView view(records, false, testServices(clock, true));
    view.reload(false);
    EXPECT_EQ(view.data().totalWords, e.words);
    EXPECT_EQ(view.data().totalDictations, 2000);

    // The usage tab: speed, fixes, total words, apps and streak, in entrance order.
    ASSERT_EQ(view.cards().size(), 5);
    EXPECT_EQ(firstIn(view, 0, Kind::bigNumber)->value, double(e.wpm));
    EXPECT_EQ(firstIn(view, 0, Kind::gauge)->text, InsightsFormat::typingRatio(e.wpm));
    EXPECT_EQ(firstIn(view, 2, Kind::bigNumber)->value, double(e.words));
    const auto appRows = view.cards().at(3)->content().all(Kind::appRow);
    // At most six apps get a row. Each row carries its identifier in extra, which finds its count
    // in the expected figures; an app that is not in the records makes at() throw and the test
    // fail.
    ASSERT_EQ(appRows.size(), std::min<size_t>(6, e.perApp.size()));
    for (const CardItem* row : appRows) {
        SCOPED_TRACE(row->extra.toStdString());
        EXPECT_NEAR(row->value, double(e.perApp.at(row->extra)) / 2000.0, 1e-9);
    }
    EXPECT_EQ(firstIn(view, 3, Kind::header)->detail, QStringLiteral("APPS USED | %1").arg(e.perApp.size()));
    const QDate today = fixedNow.date();
    int litThisMonth = 0;
    // A slot of the month grid can be empty, so it is checked before its active flag is read.
    for (const auto& week : firstIn(view, 4, Kind::heatmap)->weeks)
        for (const auto& slot : week)
            litThisMonth += slot && slot->active ? 1 : 0;
    // Comparing the month without the year is enough: 90 days back from 18 March do not reach the
    // March before.
    EXPECT_EQ(litThisMonth,
        std::count_if(e.days.begin(), e.days.end(), [&](const QDate& d) { return d.month() == today.month(); }));

    // The voice tab, unlocked: the real figures.
    view.selectTab(QStringLiteral("voice"));
    EXPECT_FALSE(view.isVoiceLocked());
    ASSERT_EQ(view.cards().size(), 5) << "no banner once unlocked";
    EXPECT_EQ(firstIn(view, 0, Kind::bigNumber)->value, double(e.wpm));
    EXPECT_FALSE(firstIn(view, 0, Kind::bigNumber)->veiled);
    // Both operands are integers, so the mean length is cut, not rounded: 25999 words over 2000
    // dictations give 12.
    EXPECT_EQ(firstIn(view, 2, Kind::bigNumber)->value, double(e.words / 2000));
    EXPECT_EQ(view.cards().at(2)->content().all(Kind::detailRow).at(0)->text, QString::number(e.longest));
    const auto bands = view.cards().at(4)->content().all(Kind::paceRow);
    ASSERT_EQ(bands.size(), 3);
    // The band shares are taken over the timed dictations only, not over all 2000.
    const double timed = double(e.slow + e.medium + e.fast);
    EXPECT_EQ(e.samples, e.slow + e.medium + e.fast);
    EXPECT_NEAR(bands.at(0)->value, double(e.slow) / timed, 1e-12);
    EXPECT_NEAR(bands.at(1)->value, double(e.medium) / timed, 1e-12);
    EXPECT_NEAR(bands.at(2)->value, double(e.fast) / timed, 1e-12);

    // The highlights figures come from the same statistics.
    const HighlightsData highlights(view.data());
    EXPECT_EQ(highlights.parole, e.words);
    EXPECT_EQ(highlights.giorniAttivi, qint64(e.days.size()));
}

TEST_F(InsightsScreen, BothTabsRenderInBothSchemesLockedAndUnlocked)
{
    QTemporaryDir folder;
    const auto full = SyntheticHistory::records(fixedNow, 2000, 90);
    // Twelve dictations stay well under 2000 words, which keeps the voice tab locked.
    const auto few = SyntheticHistory::records(fixedNow, 12, 5);
    const struct {
        const char* name;
        const std::vector<TranscriptionRecord>* records;
        const char* tab;
        bool locked;
    } rows[] = {
        { "usage", &full, "usage", false },
        { "voice", &full, "voice", false },
        { "voice-locked", &few, "voice", true },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QImage images[2];
        int i = 0;
        for (ColorScheme scheme : { ColorScheme::light, ColorScheme::dark }) {
            // All checks on the view come before the render, and the pointer is not used again
            // once renderHostedView has been given it.
            auto* view = new InsightsView(*row.records, false, testServices(clock, true));
            view->selectTab(QString::fromUtf8(row.tab));
            view->reload(false);
            EXPECT_EQ(view->isVoiceLocked(), row.locked);
            if (row.locked) {
                // The banner is an extra card at index 0, so the speed card moves from index 0 to
                // index 1.
                EXPECT_EQ(view->cards().size(), 6) << "the banner leads the locked tab";
                // The banner counts down to 2000: with 150 words spoken it would read "Unlocks in
                // 1,850 words".
                EXPECT_EQ(view->cards().at(0)->content().first(Kind::bannerLine)->text,
                    QStringLiteral("Unlocks in %1 words")
                        .arg(InsightsFormat::groupedNumber(2000 - view->data().totalWords)));
                // The locked tab is held to a fixed figure, unlike the unlocked one, whose speed
                // is compared with the records.
                EXPECT_EQ(view->cards().at(1)->content().first(Kind::bigNumber)->value, 142);
            }
            const QString name = QString::fromUtf8(row.name) + (scheme == ColorScheme::dark ? "-dark" : "-light");
            ASSERT_TRUE(UIShots::renderHostedView(view, scheme, folder.path(), name, 940, 720));
            images[i++] = QImage(folder.filePath(name + QStringLiteral(".png")));
        }
        ASSERT_FALSE(images[0].isNull());
        // One pixel near the corner is compared between the two renders, so the palette may change
        // as long as light stays lighter than dark.
        EXPECT_GT(images[0].pixelColor(5, 5).lightness(), images[1].pixelColor(5, 5).lightness())
            << "the window background follows the scheme";
    }
}

TEST_F(InsightsScreen, TabsReplayTheEntranceAndTheCardsComeInOnTheNextTurn)
{
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.json")));
    InsightsView::Services services = testServices(clock, false);
    // The services keep only a pointer. The store is declared before the view and so is destroyed
    // after it.
    services.defaults = &defaults;
    InsightsView view(SyntheticHistory::records(fixedNow, 30, 10), true, services);
    EXPECT_FALSE(view.animate()) << "the cards start in their start pose";
    view.reload(true);
    const int token = view.token();
    EXPECT_FALSE(view.animate());
    // Advancing by zero runs the work that is already due without letting time pass: the cards are
    // released, yet their entrance is still at 0.
    clock.advance(std::chrono::milliseconds(0));
    EXPECT_TRUE(view.animate());
    EXPECT_DOUBLE_EQ(view.motion().entrance(0), 0) << "no time has passed yet";
    // Two seconds are enough for the last of the five cards to finish its entrance and for the
    // first card's number to finish counting.
    clock.advance(std::chrono::milliseconds(2000));
    EXPECT_NEAR(view.motion().entrance(4), 1, 1e-9);
    EXPECT_NEAR(view.cards().at(0)->motion().count(), 1, 1e-9);

    view.selectTab(QStringLiteral("usage"));
    EXPECT_EQ(view.token(), token) << "the tab already shown changes nothing";
    EXPECT_TRUE(view.animate());
    view.selectTab(QStringLiteral("voice"));
    // The token goes up by one at each replay of the entrance, so comparing it shows whether the
    // cards started over.
    EXPECT_EQ(view.token(), token + 1);
    EXPECT_EQ(view.tabBar()->selected(), QStringLiteral("voice"));
    EXPECT_FALSE(view.animate());
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(view.animate());

    // A change of the figures refreshes without replaying; an account switch replays.
    int reloads = 0;
    QObject::connect(&view, &InsightsView::reloaded, [&reloads] { ++reloads; });
    const int before = view.token();
    // The cast holds because testServices puts a FakeInsightsSources there. The refresh need not
    // be finished when change() returns, hence the wait.
    std::static_pointer_cast<FakeInsightsSources>(services.sources)->figures.change();
    ASSERT_TRUE(waitFor([&] { return reloads == 1; }, 5000));
    EXPECT_EQ(view.token(), before);
    EXPECT_TRUE(view.animate());
    // The switch is heard on the store the screen was given, not on the process's.
    UserDefaults::standard().announceAccountSwitched();
    defaults.announceAccountSwitched();
    ASSERT_TRUE(waitFor([&] { return reloads == 2; }, 5000));
    // One step up and not two, although two stores have just announced a switch.
    EXPECT_EQ(view.token(), before + 1);
}

TEST_F(InsightsScreen, ARefreshMovesTheBigFiguresFromTheirOldValues)
{
    // The list is shared with the reader below, which copies it at each load, so replacing its
    // content changes what the next load finds.
    auto records = std::make_shared<std::vector<TranscriptionRecord>>(SyntheticHistory::records(fixedNow, 10, 5));
    InsightsView::Services services = testServices(clock, false);
    auto sources = std::make_shared<FakeInsightsSources>();
    sources->readRecords = [records] { return *records; };
    sources->readLocalStats = [] { return LifetimeStats(); };
    sources->readRemoteCacheFile = [] { return QString(); };
    services.sources = sources;
    InsightsView view(std::nullopt, false, services);
    int reloads = 0;
    QObject::connect(&view, &InsightsView::reloaded, [&reloads] { ++reloads; });
    view.reload(false);
    ASSERT_TRUE(waitFor([&] { return reloads == 1; }, 10000));
    // Lets the first entrance run to its end, so that what moves later comes from the refresh
    // alone.
    clock.advance(std::chrono::milliseconds(2000));
    const qint64 before = view.data().totalWords;

    *records = SyntheticHistory::records(fixedNow, 40, 5);
    // The list was replaced only after the first reload had arrived, so that load already had its
    // copy. The notice then makes the view read again.
    sources->figures.change();
    ASSERT_TRUE(waitFor([&] { return reloads == 2; }, 10000));
    const CardItem* total = firstIn(view, 2, Kind::bigNumber);
    EXPECT_EQ(total->value, double(view.data().totalWords));
    ASSERT_TRUE(total->from.has_value());
    EXPECT_EQ(*total->from, double(before));
    // The wait took real time but the manual clock stood still, so the change has not begun to
    // move. Half a second on that clock completes it.
    EXPECT_DOUBLE_EQ(view.cards().at(2)->motion().valueChange(), 0);
    clock.advance(std::chrono::milliseconds(500));
    EXPECT_DOUBLE_EQ(view.cards().at(2)->motion().valueChange(), 1);
    EXPECT_DOUBLE_EQ(view.cards().at(2)->motion().entrance(2), 1) << "a refresh does not replay the entrance";
}

TEST_F(InsightsScreen, ScreenshotModeDrawsTheCardsInPlaceWhateverHappens)
{
    InsightsView view(SyntheticHistory::records(fixedNow, 30, 10), false, testServices(clock, true));
    // No clock advance is needed here: the cards are in their final pose from the start.
    EXPECT_TRUE(view.animate());
    view.reload(true);
    view.selectTab(QStringLiteral("voice"));
    EXPECT_TRUE(view.animate());
    // Both the animated reload and the tab change would raise the token outside screenshot mode.
    EXPECT_EQ(view.token(), 0);
    EXPECT_DOUBLE_EQ(view.cards().at(1)->motion().entrance(4), 1);
}

TEST_F(InsightsScreen, TheHighlightsButtonRefreshesThenPresentsTheSheetWithTheNewFigures)
{
    auto records = SyntheticHistory::records(fixedNow, 10, 5);
    InsightsView::Services services = testServices(clock, true);
    // Opens no window: it keeps the figures and the callback it is given, so the test decides when
    // the sheet counts as closed.
    struct Recorded final : HighlightsPresenter {
        std::optional<HighlightsData> presented;
        std::function<void()> close;
        void present(InsightsView&, const HighlightsData& data, std::function<void()> done) override
        {
            presented = data;
            close = std::move(done);
        }
    };
    auto recorded = std::make_shared<Recorded>();
    services.highlights = recorded;
    std::optional<HighlightsData>& presented = recorded->presented;
    std::function<void()>& close = recorded->close;
    InsightsView* view = InsightsView::withData(InsightsData {}, false, services);
    EXPECT_EQ(view->data().totalWords, 0);
    InsightsData figures;
    figures.totalWords = 777;
    delete view;
    view = InsightsView::withData(figures, false, services);
    // The press hands over the figures the view holds at that moment, here the 777 words set
    // above.
    view->header()->pressShare();
    ASSERT_TRUE(presented.has_value());
    EXPECT_EQ(presented->parole, 777);
    EXPECT_TRUE(view->isHighlightsOpen());
    // The callback changes the view's open state, so it has to run before the view is deleted.
    close();
    EXPECT_FALSE(view->isHighlightsOpen());
    delete view;
}

TEST_F(InsightsScreen, TheSheetOpensInADialogAndItsCloseButtonEndsIt)
{
    InsightsView::Services services = testServices(clock, true);
    // Only the presenter comes from the program's own services. Clock, sources and icons stay
    // those of the test, so nothing is read from an account.
    services.highlights
        = InsightsView::Services::program(InsightsLoader::unread(), UserDefaults::standard(), Scheduler::main()).highlights;
    InsightsData figures;
    figures.totalWords = 4321;
    std::unique_ptr<InsightsView> view(InsightsView::withData(figures, false, services));
    view->show();
    view->header()->pressShare();
    ASSERT_TRUE(view->isHighlightsOpen());
    auto* sheet = view->findChild<HighlightsSheet*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->window()->isVisible());
    // closeRect is in the sheet's own coordinates, which is also what mouseClick expects for the
    // widget it is given.
    QTest::mouseClick(sheet, Qt::LeftButton, {}, sheet->closeRect().center().toPoint());
    ASSERT_TRUE(waitFor([&] { return !view->isHighlightsOpen(); }, 5000));
    // Closing must also take the sheet out of the view's children, or every opening would leave
    // one behind.
    EXPECT_EQ(view->findChild<HighlightsSheet*>(), nullptr);
}

TEST_F(InsightsScreen, TheAccountsStatisticsLoadOffTheMainThreadAndABadRemoteCacheCountsAsNone)
{
    QTemporaryDir folder;
    const QString remote = folder.filePath(QStringLiteral("lifetime-remote.json"));
    const auto records = SyntheticHistory::records(fixedNow, 50, 20);
    InsightsView::Services services = testServices(clock, true);
    auto sources = std::make_shared<FakeInsightsSources>();
    sources->readRecords = [records] { return records; };
    sources->readLocalStats = [] { return LifetimeStats(); };
    sources->readRemoteCacheFile = [remote] { return remote; };
    services.sources = sources;

    // The remote file does not exist yet, so this view gives the figures without other devices, to
    // compare with later.
    InsightsView none(std::nullopt, false, services);
    none.reload(false);
    ASSERT_TRUE(waitFor([&] { return none.data().totalDictations == 50; }, 10000));

    // The broken file is written only once the first view has its figures, so that load cannot
    // have met it.
    QFile bad(remote);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("{ not json");
    bad.close();
    InsightsView garbled(std::nullopt, false, services);
    garbled.reload(false);
    ASSERT_TRUE(waitFor([&] { return garbled.data().totalDictations == 50; }, 10000));
    EXPECT_EQ(garbled.data().totalWords, none.data().totalWords);
    EXPECT_EQ(garbled.data().wpm, none.data().wpm);
}

TEST(InsightsAppIcons, AnAppWithoutAnIconOfItsOwnGetsTheGenericOneDrawnInItsBox)
{
    // No desktop entry for the identifier, and (offscreen) no icon theme either.
    AppIcons::setLookupForTesting([](const QString&) -> std::optional<QIcon> { return std::nullopt; });
    const std::optional<QIcon> icon
        = InsightsView::Services::program(InsightsLoader::unread(), UserDefaults::standard(), Scheduler::main())
              .appIcons->iconOf(QStringLiteral("org.example.NotInstalled"));
    // The lookup is shared by the whole process. It is reset before the first ASSERT, which leaves
    // the test on failure and would otherwise pass the fake on to later tests.
    AppIcons::setLookupForTesting({});
    ASSERT_TRUE(icon.has_value());
    ASSERT_FALSE(icon->isNull());
    const QImage image = icon->pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(image.size(), QSize(24, 24));
    int covered = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            covered += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
    // More than 288 of the 576 pixels must be over half opaque, so an icon that exists but draws
    // nothing fails.
    EXPECT_GT(covered, 24 * 24 / 2) << "the icon box is not left empty";
}

} // namespace
