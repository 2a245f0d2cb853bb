/*
 * Checks the admin dashboard and the developer section at three levels: the row and text functions
 * alone, the views on answers scripted in this process, and the views on a real backend filled by
 * AdminSeed. The views send their requests in the background and change their state when a reply
 * comes in, so tests start a load, wait on state() and then read the shown texts or the table.
 * Where nothing may happen, they let events run for a while and then check that the request
 * counters have not moved. ScriptedServer must outlive the views made from it, so it is declared
 * first in each test.
 */
#include "AdminSeed.h"
#include "FixedAdminAccount.h"
#include "admin/AdminDashboardView.h"
#include "admin/AdminFormat.h"
#include "admin/AdminScenes.h"
#include "admin/AdminUsersTable.h"
#include "admin/DeveloperRows.h"
#include "admin/DeveloperSectionView.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "support/DesktopTestHelpers.h"
#include "uikit/QVButton.h"

#include <QMouseEvent>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <QScopeGuard>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <mutex>
#include <memory>

namespace {

using DeveloperRows::Filter;
using DeveloperRows::SortField;

// Without lastSeen the row stands for an account never seen, which the sorting and the filter
// treat apart from an old date.
AdminUserRow user(const char* id, const char* email, std::optional<double> lastSeen = std::nullopt)
{
    AdminUserRow row;
    row.id = QString::fromLatin1(id);
    row.email = QString::fromLatin1(email);
    row.lastSeenAt = lastSeen;
    return row;
}

// Requests answered by the test, counted; each answer is whatever the test set last.
struct ScriptedServer {
    // Atomic because requests count themselves on pool threads while the test reads the totals on
    // its own.
    std::atomic<int> overviews { 0 };
    std::atomic<int> insights { 0 };
    std::atomic<int> sessions { 0 };
    std::mutex lock;
    AdminOutcome<AdminOverviewResponse> overview = AdminOverviewResponse {};
    AdminOutcome<AdminInsights> insightsAnswer = AdminInsights {};
    // Has no default: a test that lets a user be opened with a token must set it first, since
    // calling an empty std::function throws.
    std::function<AdminOutcome<AdminUserSessionsResponse>(const QString&)> userSessions;
    // Both nullopt and an empty string mean signed out to the pages; the tests use one and the
    // other.
    std::optional<QString> token = QStringLiteral("tok");

    // A request the view started may still be running on the pool after the view is gone: it reads this server.
    ~ScriptedServer() { QThreadPool::globalInstance()->waitForDone(); }

    // The server as the pages' requests and account.
    class Roles final : public AdminRequests, public AdminAccount {
    public:
        explicit Roles(ScriptedServer& server)
            : m_server(server)
        {
        }
        AdminOutcome<AdminOverviewResponse> overview(const QString&) const override
        {
            // Counted on arrival, before the answer is read, so a request that ends in an error
            // counts too.
            ++m_server.overviews;
            std::lock_guard guard(m_server.lock);
            return m_server.overview;
        }
        AdminOutcome<AdminInsights> insights(const QString&) const override
        {
            ++m_server.insights;
            std::lock_guard guard(m_server.lock);
            return m_server.insightsAnswer;
        }
        AdminOutcome<AdminUserSessionsResponse> userSessions(const QString& id, const QString&) const override
        {
            ++m_server.sessions;
            // Runs on the requesting thread and outside the lock, so an answer that blocks, as in
            // the dropped reply test, does not hold up the overview or the insights.
            return m_server.userSessions(id);
        }
        std::optional<QString> token() const override { return m_server.token; }

    private:
        // A plain reference: the views may keep Roles alive through the shared pointer, but the
        // server itself has to be there until the last request ends.
        ScriptedServer& m_server;
    };

    AdminServices services()
    {
        // One object serves as both requests and account. Each call makes a new one over the same
        // server, so several views in a test add to the same counters.
        const auto roles = std::make_shared<Roles>(*this);
        AdminServices s;
        s.requests = roles;
        s.account = roles;
        s.defaults = &UserDefaults::standard();
        s.scheduler = &Scheduler::main();
        return s;
    }
};

TEST(DeveloperRows, FilterSearchAndSort)
{
    // A fixed time in milliseconds instead of the clock, so the edge of the seven days (7 ×
    // 86,400,000 = 604,800,000 ms) can be hit exactly.
    const double now = 1'800'000'000'000.0;
    const double week = 604'800'000.0;
    AdminUserRow anna = user("1", "Anna@example.com", now - week);
    anna.name = QStringLiteral("Anna Rossi");
    anna.daysActive = 5;
    anna.topPercent = 3;
    // Seen 1 ms earlier than the seven-day edge and without a percentile; with Carla, who was
    // never seen, the three rows cover the missing values the sorts must place.
    AdminUserRow bruno = user("2", "bruno@example.com", now - week - 1);
    bruno.daysActive = 9;
    AdminUserRow carla = user("3", "zeta@example.com");
    carla.name = QStringLiteral("Carla");
    carla.daysActive = 1;
    carla.topPercent = 40;
    const QList<AdminUserRow> rows { anna, bruno, carla };
    const auto ids = [](const QList<AdminUserRow>& list) {
        QStringList out;
        for (const auto& row : list)
            out.append(row.id);
        return out.join(u',');
    };
    struct Case {
        Filter filter;
        const char* search;
        SortField sort;
        bool ascending;
        const char* expected;
    };
    // Missing values sort differently by field. A missing last access counts as the oldest, so it
    // comes first when ascending; a missing percentile counts as the largest, so it comes last
    // when ascending (3, 40, none) and first when descending. A search of nothing but white space
    // matches every row.
    const Case cases[] = {
        { Filter::all, " \t ", SortField::lastSeen, false, "1,2,3" }, // never seen last when descending
        { Filter::all, "", SortField::lastSeen, true, "3,2,1" },
        { Filter::active7, "", SortField::lastSeen, false, "1" }, // exactly 7 days passes, 1 ms more does not
        { Filter::all, "ROSSI", SortField::days, false, "1" }, // by name, without case
        { Filter::all, "carla", SortField::days, false, "3" },
        { Filter::all, "EXAMPLE", SortField::days, false, "2,1,3" },
        { Filter::all, "", SortField::days, true, "3,1,2" },
        { Filter::all, "", SortField::user, false, "3,2,1" }, // Z first
        { Filter::all, "", SortField::top, true, "1,3,2" }, // no percentile last
        { Filter::all, "", SortField::top, false, "2,3,1" },
        { Filter::active7, "nessuno", SortField::days, false, "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            ids(DeveloperRows::visibleRows(rows, c.filter, QString::fromLatin1(c.search), c.sort, c.ascending, now)),
            QString::fromLatin1(c.expected))
            << c.search << " " << int(c.sort) << " " << c.ascending;

    // A newly chosen field starts descending and choosing it again flips the direction. Moving on
    // to another field goes back to descending, even from ascending.
    DeveloperRows::SortState sort;
    sort = DeveloperRows::toggleSort(sort, SortField::days);
    EXPECT_EQ(sort.sort, SortField::days);
    EXPECT_FALSE(sort.ascending);
    sort = DeveloperRows::toggleSort(sort, SortField::days);
    EXPECT_TRUE(sort.ascending);
    sort = DeveloperRows::toggleSort(sort, SortField::user);
    EXPECT_FALSE(sort.ascending);
    EXPECT_EQ(DeveloperRows::filterFromRawValue(QStringLiteral("active7")), Filter::active7);
    // Raw values are matched with case, and an unknown one gives nullopt instead of a default
    // filter.
    EXPECT_EQ(DeveloperRows::filterFromRawValue(QStringLiteral("Active7")), std::nullopt);
}

TEST(DeveloperRows, CountsAndNumberTexts)
{
    QList<AdminUserRow> rows;
    for (const auto& [platform, count] : { std::pair { "a", 9 }, { "b", 7 }, { "c", 7 }, { "d", 3 }, { "e", 1 } })
        for (int i = 0; i < count; ++i) {
            AdminUserRow row = user("x", "x@y.z");
            row.lastPlatform = QString::fromLatin1(platform);
            rows.append(row);
        }
    // The 28th row has neither platform nor version. It is counted under the dash, which makes six
    // platform entries from five named ones.
    rows.append(user("y", "y@y.z"));
    const auto counts = DeveloperRows::platformCounts(rows);
    ASSERT_EQ(counts.size(), 6);
    EXPECT_EQ(counts[0], (std::pair { QStringLiteral("a"), qint64(9) }));
    // Both "e" and the dash count 1, so just the number is checked, not which of them ends up
    // last.
    EXPECT_EQ(counts[5].second, 1);
    // No row has a version, so all 28 fall under the single dash entry.
    EXPECT_EQ(DeveloperRows::versionCounts(rows).value(0), (std::pair { AdminFormat::dash, qint64(rows.size()) }));

    EXPECT_EQ(AdminFormat::groupedNumberText(1234567), QStringLiteral("1.234.567"));
    EXPECT_EQ(AdminFormat::groupedNumberText(999), QStringLiteral("999"));
    EXPECT_EQ(AdminFormat::twoDecimals(1), QStringLiteral("1.00"));
    EXPECT_EQ(AdminFormat::twoDecimals(0.183), QStringLiteral("0.18"));
    // Seconds are rounded to whole minutes before hours are split off: 5430 s is 90.5 minutes,
    // rounded to 91, so 1h 31m. The same rounding puts the step from 0m to 1m between 29 and 30
    // seconds.
    EXPECT_EQ(AdminFormat::secondsAsMinutes(5430), QStringLiteral("1h 31m"));
    EXPECT_EQ(AdminFormat::secondsAsMinutes(30), QStringLiteral("1m"));
    EXPECT_EQ(AdminFormat::secondsAsMinutes(29), QStringLiteral("0m"));
    AdminUserRow client = user("c", "c@d.e");
    client.lastVersion = QStringLiteral("1.2");
    // A missing platform is shown as a dash in front of the version, but a missing version drops
    // the separator as well.
    EXPECT_EQ(AdminFormat::clientLine(client), QStringLiteral("— · 1.2"));
    client.lastVersion.reset();
    client.lastPlatform = QStringLiteral("mac");
    EXPECT_EQ(AdminFormat::clientLine(client), QStringLiteral("mac"));
    EXPECT_EQ(AdminFormat::summaryLine(1, std::nullopt, std::nullopt), QStringLiteral("1 utente"));
    // With no active users the usage part is left out, even though the three times are set.
    EXPECT_EQ(AdminFormat::summaryLine(0, AdminUsage { 0, 60, 60, 60 }, std::nullopt), QStringLiteral("0 utenti"));
    // The times are given in seconds in the order median, p90, p99: 180 is 3m, 900 is 15m and 3900
    // is 65 minutes, so 1h 5m.
    EXPECT_EQ(AdminFormat::summaryLine(42, AdminUsage { 30, 180, 900, 3900 }, std::nullopt),
        QStringLiteral("42 utenti · uso: mediana 3m · p90 15m · p99 1h 5m su 30 attivi"));
}

TEST(DeveloperRows, SessionsBecomeRecordsAndAnUnreadableTimeStaysUndated)
{
    const QList<AdminSession> sessions { { QStringLiteral("2025-03-01T10:15:30.250Z"), QStringLiteral("perche"),
                                             QStringLiteral("perché"), QStringLiteral("firefox"), {}, {}, {} },
        { QStringLiteral("2025-03-01T10:15:30Z"), {}, {}, {}, {}, {}, {} },
        { QStringLiteral("2025-03-01 10:15"), {}, {}, {}, {}, {}, {} }, { std::nullopt, {}, {}, {}, {}, {}, {} } };
    const auto records = DeveloperRows::adminSessionRecords(sessions);
    // Sessions with an unreadable or missing time stay in the list and in place; none is dropped.
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].timestamp, QDateTime(QDate(2025, 3, 1), QTime(10, 15, 30, 250), QTimeZone::utc()));
    EXPECT_EQ(records[0].finalText, QStringLiteral("perché"));
    EXPECT_EQ(records[0].targetBundleID, QStringLiteral("firefox"));
    EXPECT_EQ(records[1].timestamp, QDateTime(QDate(2025, 3, 1), QTime(10, 15, 30), QTimeZone::utc()));
    // A field the session lacks becomes an empty text in the record.
    EXPECT_EQ(records[1].raw, QString());
    // Not dated now: a session whose time cannot be read has no date at all.
    EXPECT_FALSE(records[2].timestamp.isValid());
    EXPECT_FALSE(records[3].timestamp.isValid());
    // Ids are made anew on each conversion, so the same session cannot be matched by id across two
    // of them.
    EXPECT_NE(records[0].id, DeveloperRows::adminSessionRecords(sessions)[0].id);
}

TEST(AdminDashboardView, SignedOutRefreshFailureAndTheInsightsRetry)
{
    ScriptedServer server;
    server.token.reset();
    AdminDashboardView view(server.services());
    view.loadIfNeeded();
    EXPECT_EQ(view.state().errorText, QStringLiteral("Non sei loggato. Accedi con l'account admin e riprova."));
    EXPECT_FALSE(view.state().loading);
    // Gives a request sent by mistake the time to reach the counters before they are read.
    pump(50);
    EXPECT_EQ(server.overviews + server.insights, 0);
    EXPECT_EQ(view.refreshButton()->isEnabled(), true);

    server.token = QStringLiteral("tok");
    server.overview
        = AdminOverviewResponse { { user("1", "a@b.c"), user("2", "d@e.f") }, 2, AdminUsage { 2, 60, 60, 60 }, 1.7e12 };
    // The overview succeeds while the insights fail: the two are separate requests, and each keeps
    // its own error in the state.
    server.insightsAnswer = AdminError { AdminError::Case::server, 500 };
    view.reload();
    // Read before any event runs, so the reply cannot have been handled yet and the button must
    // still be off.
    EXPECT_FALSE(view.refreshButton()->isEnabled());
    ASSERT_TRUE(waitFor([&] { return !view.state().loading && view.state().insightsError; }));
    EXPECT_EQ(view.state().rows.size(), 2);
    // 1.7e12 ms since 1970 is 14 November 2023, 22:13:20 UTC.
    EXPECT_EQ(view.state().generatedAt, QDateTime(QDate(2023, 11, 14), QTime(22, 13, 20), QTimeZone::utc()));
    EXPECT_TRUE(view.summaryText().startsWith(QStringLiteral("2 utenti · uso: mediana 1m")));

    // A failed refresh keeps the users for the header and shows the error in place of the table.
    server.overview = AdminError { AdminError::Case::server, 500 };
    server.insightsAnswer = AdminScenes::sampleInsights();
    view.reload();
    // Waiting for loading alone would not do: the insights come with their own reply, which may be
    // later than the overview's.
    ASSERT_TRUE(waitFor([&] { return !view.state().loading && view.state().insights; }));
    EXPECT_EQ(view.state().errorText, QStringLiteral("Errore del server (HTTP 500). Riprova più tardi."));
    EXPECT_EQ(view.state().rows.size(), 2);
    EXPECT_TRUE(view.summaryText().startsWith(QStringLiteral("2 utenti")));
    // The insights were tried again and their old error is gone.
    EXPECT_FALSE(view.state().insightsError);
    // One failed request and one retry; the signed-out attempt sent none. Going to the quality tab
    // and back must not add a third, because the insights are already held.
    EXPECT_EQ(server.insights, 2);
    view.selectTab(QStringLiteral("quality"));
    view.selectTab(QStringLiteral("users"));
    pump(50);
    EXPECT_EQ(server.insights, 2);
    EXPECT_TRUE(view.shownTexts().contains(QStringLiteral("Errore del server (HTTP 500). Riprova più tardi.")));
}

// A click as the table gets it: the button let go at a point of the table.
void clickAt(QWidget* widget, QPoint at)
{
    // A release without a press before it is enough, because the table acts on the release.
    QMouseEvent release(
        QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers at once and returns when the table has handled the click, so callers can
    // check the state on the next line.
    QCoreApplication::sendEvent(widget, &release);
}

// The hint cards the developer section asked for, in order.
struct RecordedHints final : RestingHintTrial {
    QStringList words;
    void show(const QString& word) override { words << word; }
};

TEST(AdminDashboardView, EntriesOpenAndCloseAndSurviveAReload)
{
    ScriptedServer server;
    server.overview = AdminOverviewResponse { { user("1", "a@b.c"), user("2", "d@e.f") }, 2, std::nullopt, 1 };
    AdminDashboardView view(server.services());
    view.resize(940, 720);
    view.loadIfNeeded();
    ASSERT_TRUE(waitFor([&] { return view.state().rows.size() == 2; }));
    AdminUsersTable* table = view.usersTable();
    const int closed = table->height();
    view.toggleExpanded(QStringLiteral("2"));
    // An open entry makes the table taller by exactly one detail area, and closing it gives the
    // height back.
    EXPECT_EQ(table->height(), closed + table->detailHeight());
    view.reload();
    ASSERT_TRUE(waitFor([&] { return !view.state().loading; }));
    // Open entries are remembered by user id, not by row object, so they survive the rows being
    // replaced by the reload.
    EXPECT_TRUE(view.state().expanded.contains(QStringLiteral("2")));
    view.toggleExpanded(QStringLiteral("2"));
    EXPECT_EQ(table->height(), closed);
    // A click on the entry opens and closes it the same way.
    view.show();
    // Entry 1 is user 2: neither user has a last access, and the rows stay in the order the server
    // gave.
    clickAt(table, table->entryRect(1).center());
    EXPECT_EQ(view.state().expanded, QSet<QString> { QStringLiteral("2") });
    clickAt(table, table->entryRect(1).center());
    EXPECT_TRUE(view.state().expanded.isEmpty());
}

TEST(DeveloperSectionView, ClicksOnTheTableAndTheHintButtonsReachThePage)
{
    ScriptedServer server;
    server.overview = AdminOverviewResponse { { user("1", "a@b.c"), user("2", "d@e.f") }, 2, std::nullopt, 1 };
    server.userSessions = [](const QString& id) -> AdminOutcome<AdminUserSessionsResponse> {
        AdminUserSessionsResponse response;
        response.userId = id;
        return response;
    };
    const auto hints = std::make_shared<RecordedHints>();
    AdminServices services = server.services();
    // Set before the view is made, which gets the services in its constructor.
    services.hints = hints;
    DeveloperSectionView view(services);
    view.resize(900, 700);
    // Showing the page is what starts the load here; loadIfNeeded() is not called.
    view.show();
    ASSERT_TRUE(waitFor([&] { return view.state().rows.size() == 2; }));
    for (const char* word : { "benvenuto", "disconnesso" }) {
        // The hint buttons are found by object name, "hint-" followed by the word they pass to
        // show(), so renaming one breaks this lookup.
        auto* button = view.findChild<QVButton*>(QStringLiteral("hint-") + QLatin1String(word));
        ASSERT_NE(button, nullptr) << word;
        button->trigger();
    }
    EXPECT_EQ(hints->words, (QStringList { QStringLiteral("benvenuto"), QStringLiteral("disconnesso") }));
    AdminUsersTable* table = view.usersTable();
    clickAt(table, table->headerRect(1).center());
    EXPECT_EQ(view.state().sort, SortField::created);
    // Read after the header click, since sorting may change which user is in the first entry.
    const QString first = table->rows()[0].id;
    clickAt(table, table->entryRect(0).center());
    ASSERT_TRUE(view.state().selectedUser);
    EXPECT_EQ(view.state().selectedUser->id, first);
    ASSERT_TRUE(waitFor([&] { return !view.state().userLoading; }));
}

TEST(DeveloperSectionView, AReplyForAnotherUserIsDropped)
{
    ScriptedServer server;
    server.overview = AdminOverviewResponse { { user("1", "a@b.c"), user("2", "d@e.f") }, 2, std::nullopt, 1 };
    // Shared because this local is destroyed before the server, whose destructor may still be
    // waiting for an answer that reads the flag.
    auto release = std::make_shared<std::atomic<bool>>(false);
    // Let go however the test ends: the server waits for the request before it goes.
    const auto releaseAtEnd = qScopeGuard([release] { *release = true; });
    server.userSessions = [release](const QString& id) -> AdminOutcome<AdminUserSessionsResponse> {
        // Holds back the reply for user 1 alone, so the one for user 2, asked for later, arrives
        // first.
        if (id == QLatin1String("1"))
            while (!*release)
                QThread::msleep(5);
        AdminUserSessionsResponse response;
        response.userId = id;
        // Consent and session text both differ between the two users, so a late reply taken by
        // mistake would show in either.
        response.consent = id == QLatin1String("2");
        response.sessions = { AdminSession {
            QStringLiteral("2025-03-01T10:15:30Z"), {}, QStringLiteral("ciao ") + id, {}, {}, {}, {} } };
        return response;
    };
    DeveloperSectionView view(server.services());
    view.loadIfNeeded();
    ASSERT_TRUE(waitFor([&] { return view.state().rows.size() == 2; }));
    view.openUser(view.state().rows[0]);
    EXPECT_TRUE(view.state().userLoading);
    view.openUser(view.state().rows[1]);
    // Ends with user 2's reply, while user 1's request is still held.
    ASSERT_TRUE(waitFor([&] { return !view.state().userLoading; }));
    EXPECT_TRUE(view.state().userConsent);
    *release = true;
    // Time for the freed reply to come in; the checks after it mean something only if it has had
    // the chance to overwrite the state.
    pump(200);
    ASSERT_EQ(view.state().userSessions.size(), 1);
    EXPECT_EQ(view.state().userSessions[0].finalText, QStringLiteral("ciao 2"));
    EXPECT_TRUE(view.state().userConsent);
    EXPECT_TRUE(view.shownTexts().contains(QStringLiteral("Insights di d@e.f")));
}

TEST(DeveloperSectionView, ScreenshotModeAndAMissingToken)
{
    ScriptedServer server;
    AdminServices services = server.services();
    services.screenshotMode = true;
    DeveloperSectionView preview(services);
    preview.loadIfNeeded();
    // In screenshot mode opening a user sends nothing and never enters the loading state; the page
    // shows a preview note in place of the sessions.
    preview.openUser(user("1", "a@b.c"));
    pump(50);
    EXPECT_EQ(server.overviews + server.sessions, 0);
    EXPECT_FALSE(preview.state().userLoading);
    EXPECT_TRUE(
        preview.shownTexts().contains(QStringLiteral("Anteprima: gli Insights dell'utente si caricano dal server.")));

    // An empty token this time, where the dashboard test has none at all; both must stop the page
    // before any request.
    server.token = QString();
    DeveloperSectionView signedOut(server.services());
    signedOut.loadIfNeeded();
    EXPECT_EQ(signedOut.state().errorText, QStringLiteral("Non sei loggato. Accedi con l'account admin e riprova."));
    signedOut.openUser(user("1", "a@b.c"));
    EXPECT_EQ(signedOut.state().userError, QStringLiteral("Sessione non valida."));
    pump(50);
    // The counters cover both views, since they share the server.
    EXPECT_EQ(server.overviews + server.sessions, 0);
}

// Both pages against the real backend filled with 50 users and 5,000 sessions: what they show is what
// the backend holds; an ordinary account sees only the refusal.
class AdminPagesAgainstTheBackend : public ::testing::Test {
protected:
    // Runs anew for each test, so each has its own backend and seed. The first 25 accounts sync
    // 200 sessions each, 5,000 in all.
    void SetUp() override
    {
        ASSERT_TRUE(backend.start()) << backend.error().toStdString();
        adminToken = backend.signUp(QStringLiteral("admin@quenvale.app"));
        ASSERT_TRUE(backend.grantAdministrator(QStringLiteral("admin@quenvale.app")));
        QString error;
        ASSERT_TRUE(seed.fill(backend, 50, 25, 200, &error)) << error.toStdString();
    }
    AdminServices services(const QString& token) const
    {
        AdminServices s = AdminServices::against({ backend.baseUrl(), backend.baseUrl() });
        // The fixed token decides who the pages are signed in as: the administrator in one test,
        // an ordinary account in the other.
        s.account = std::make_shared<FixedAdminAccount>(token);
        s.defaults = &UserDefaults::standard();
        s.scheduler = &Scheduler::main();
        return s;
    }
    BackendProcess backend;
    QString adminToken;
    AdminSeed seed;
};

TEST_F(AdminPagesAgainstTheBackend, TheFiguresShownAreTheBackends)
{
    AdminDashboardView dashboard(services(adminToken));
    dashboard.loadIfNeeded();
    ASSERT_TRUE(waitFor([&] { return !dashboard.state().loading && dashboard.state().insights; }));
    ASSERT_FALSE(dashboard.state().errorText) << dashboard.state().errorText->toStdString();
    EXPECT_TRUE(dashboard.summaryText().startsWith(QStringLiteral("51 utenti · uso: mediana ")));
    // Of the accounts 0 to 49, the 16 whose number leaves 2 when divided by 3 sent no report, and
    // neither did the administrator: 50 - 16 = 34.
    EXPECT_TRUE(dashboard.summaryText().contains(QStringLiteral(" su 34 attivi · aggiornato ")));
    EXPECT_EQ(dashboard.usersTable()->rows().size(), 51);
    dashboard.selectTab(QStringLiteral("quality"));
    const QStringList quality = dashboard.shownTexts();
    EXPECT_TRUE(quality.contains(QStringLiteral("5000"))) << quality.join(u'|').toStdString();
    // Every second session of the 5,000 was sent with a correction, which is what counts as a
    // signal.
    EXPECT_TRUE(quality.contains(QStringLiteral("2500 sessioni con segnale")));
    EXPECT_TRUE(quality.contains(QStringLiteral("perche")));

    // Adds up what the seed reported, 6171 dictations, so the page must show "6.171".
    qint64 dictations = 0;
    for (const SeededUser& user : seed.users)
        dictations += user.dictations;
    DeveloperSectionView developer(services(adminToken));
    developer.loadIfNeeded();
    // A refused load would also stop loading but leave no rows, so it fails here instead of at the
    // figures.
    ASSERT_TRUE(waitFor([&] { return !developer.state().loading && !developer.state().rows.isEmpty(); }));
    const QStringList overview = developer.shownTexts();
    EXPECT_TRUE(overview.contains(QStringLiteral("51")));
    EXPECT_TRUE(overview.contains(AdminFormat::groupedNumberText(dictations))) << overview.join(u'|').toStdString();
    EXPECT_TRUE(overview.contains(QStringLiteral("34 attivi")));
    // The search ignores case and acts at once on the rows already loaded, so the table can be
    // read on the next line.
    developer.setSearch(QStringLiteral("UTENTE07"));
    ASSERT_EQ(developer.usersTable()->rows().size(), 1);
    developer.openUser(developer.usersTable()->rows()[0]);
    ASSERT_TRUE(waitFor([&] { return !developer.state().userLoading; }));
    EXPECT_EQ(developer.state().userSessions.size(), 200);
    EXPECT_TRUE(developer.shownTexts().contains(QStringLiteral("Insights di utente07@example.com")));
    // Taken from state().rows, which still holds every user, because the search has narrowed the
    // table to utente07. Account 40 is past the 25 that sync, so it has no consent.
    developer.openUser(*std::find_if(developer.state().rows.begin(), developer.state().rows.end(),
        [](const AdminUserRow& row) { return row.email == QLatin1String("utente40@example.com"); }));
    ASSERT_TRUE(waitFor([&] { return !developer.state().userLoading; }));
    EXPECT_FALSE(developer.state().userConsent);
    EXPECT_TRUE(developer.shownTexts().contains(QStringLiteral("Sincronizzazione non attiva")));
}

TEST_F(AdminPagesAgainstTheBackend, AnOrdinaryAccountSeesOnlyTheRefusal)
{
    AdminDashboardView dashboard(services(seed.users[0].token));
    dashboard.loadIfNeeded();
    // The insights are refused as well, and their error is waited for separately from the
    // overview's.
    ASSERT_TRUE(waitFor([&] { return !dashboard.state().loading && dashboard.state().insightsError; }));
    EXPECT_TRUE(dashboard.state().rows.isEmpty());
    EXPECT_TRUE(dashboard.state().errorText->startsWith(QStringLiteral("Questo account non è admin")));
    DeveloperSectionView developer(services(seed.users[0].token));
    developer.loadIfNeeded();
    ASSERT_TRUE(waitFor([&] { return !developer.state().loading; }));
    EXPECT_EQ(developer.state().errorText,
        QStringLiteral("Questo account non è admin: il server ha negato l'accesso (403)."));
}

} // namespace
