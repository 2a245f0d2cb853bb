/*
 * Builds the offscreen scenes of the two admin views from made-up data. Each scene is a function
 * that, when called, creates a view on default services, fills a fresh sample state, applies the
 * scene's own change and presents the result. The sample rows come from arithmetic on the row's
 * index and a fixed time, with no clock or random source, so repeated runs get the same data. The
 * changes refer to rows by index and depend on how sampleUsers() fills them.
 */
#include "admin/AdminScenes.h"

#include "admin/AdminDashboardView.h"
#include "admin/DeveloperSectionView.h"

namespace AdminScenes {

namespace {
constexpr double sceneNowMs = 1'773'846'000'000.0; // 18 March 2026, afternoon

// Nothing to ask and nobody signed in: the scenes present their states without loading.
AdminServices offline()
{
    // The empty braces take the default members of AdminServices: the Null roles and no store or
    // scheduler.
    return {};
}

// Both views' states start from the same sample: the users, their usage and insights at the scenes' time.
template <class State> State sampleState()
{
    // The two State types needn't be related; each just has to have members with these four names.
    State state;
    state.rows = sampleUsers(14, sceneNowMs);
    state.usage = AdminUsage { 11, 180, 900, 3900 };
    state.generatedAt = QDateTime::fromMSecsSinceEpoch(qint64(sceneNowMs));
    state.insights = sampleInsights();
    return state;
}

// A scene of the view presenting the sample state after the change.
template <class View> std::function<QWidget*(ColorScheme)> sceneOf(std::function<void(typename View::State&)> change)
{
    // The change is captured by value because the scene runs long after sceneOf() has returned.
    // The state is built inside, so a second call starts clean. The view has no parent, so whoever
    // calls the scene takes it over.
    return [change](ColorScheme) -> QWidget* {
        auto* view = new View(offline());
        auto state = sampleState<typename View::State>();
        change(state);
        view->present(state);
        return view;
    };
}
} // namespace

QList<AdminUserRow> sampleUsers(int count, double nowMs)
{
    // The empty entries give users without a name, so that this case is shown as well; the list
    // repeats every seven rows.
    static const QStringList names { QStringLiteral("Giulia Bianchi"), QStringLiteral("Marco Rossi"), QString(),
        QStringLiteral("Sara Conti"), QStringLiteral("Luca Ferri"), QString(), QStringLiteral("Anna Galli") };
    QList<AdminUserRow> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        AdminUserRow row;
        row.id = QStringLiteral("utente-%1").arg(i);
        const QString name = names[i % names.size()];
        if (!name.isEmpty())
            row.name = name;
        row.email = name.isEmpty() ? QStringLiteral("utente%1@example.com").arg(i)
                                   : name.toLower().replace(u' ', u'.') + QStringLiteral("%1@example.com").arg(i);
        // Between 40 and 239 days before now. The last visit below is at most 19 days and 4 hours
        // back, so it never falls before the creation.
        row.createdAt = nowMs - double(40 + i % 200) * 86'400'000.0;
        // Rows 4, 13, 22 and so on have never been seen. The others are spread over 20 days: row 1
        // was last seen 17 days and 1 hour before now.
        if (i % 9 != 4)
            row.lastSeenAt = nowMs - double((i * 37) % 20) * 86'400'000.0 - 3'600'000.0 * (i % 5);
        // The rows never seen keep their totals at 0 and their client fields unset. For row 1 this
        // gives linux, version 1.3.0, 73 dictations, 1097 seconds, 8 active days and a top percent
        // of 14.
        if (i % 9 != 4) {
            row.lastPlatform = i % 3 ? QStringLiteral("linux") : QStringLiteral("mac");
            row.lastVersion = QStringLiteral("1.%1.0").arg(4 - i % 3);
            row.dictationsTotal = 20 + (i * 53) % 900;
            row.secondsTotal = 120 + (qint64(i) * 977) % 40'000;
            row.daysActive = 1 + (i * 7) % 60;
            // Padded to two digits, from 01 to 17, so no day lies after the scenes' date.
            row.lastPingDay = QStringLiteral("2026-03-%1").arg(1 + i % 17, 2, 10, QChar(u'0'));
            row.topPercent = 1 + (i * 13) % 99;
        }
        rows.append(row);
    }
    return rows;
}

AdminInsights sampleInsights()
{
    AdminInsights insights;
    insights.totals = { 4812, 1200, 0.183, 64 };
    insights.byVersion = { { QStringLiteral("1.4.0"), 2100, 0.12 }, { QStringLiteral("1.3.0"), 1500, 0.19 },
        { QStringLiteral("1.2.0"), 900, 0.24 }, { QStringLiteral("1.1.0"), 200, 0.31 },
        { QStringLiteral("1.0.0"), 12, 0.4 } };
    // The last app has no readable sessions and so no average, which shows the absent value.
    insights.byApp = { { QStringLiteral("Firefox"), 2100, 71, 0.14 }, { QStringLiteral("Terminale"), 1400, 49, 0.33 },
        { QStringLiteral("Mail"), 800, 58, 0.21 }, { QStringLiteral("Note"), 300, 0, std::nullopt } };
    insights.problematicTerms = { { QStringLiteral("perche"), QStringLiteral("perché"), 37, 5 },
        { QStringLiteral("ghit hub"), QStringLiteral("github"), 21, 4 },
        { QStringLiteral("cuber netis"), QStringLiteral("kubernetes"), 12, 2 } };
    insights.userFixes = { { QStringLiteral("colazzione"), QStringLiteral("colazione"), 9, 3 },
        { QStringLiteral("pull request"), QStringLiteral("PR"), 6, 2 } };
    return insights;
}

QList<UIShots::Scene> scenes()
{
    // The dashboard's scenes open the second user's row.
    const auto dashboard = [](std::function<void(AdminDashboardView::State&)> change) {
        return sceneOf<AdminDashboardView>([change](AdminDashboardView::State& state) {
            // Needs at least two rows, which the sample of 14 gives. It runs before the scene's
            // own change, which can therefore still alter the open rows.
            state.expanded.insert(state.rows[1].id);
            change(state);
        });
    };
    const auto developer = sceneOf<DeveloperSectionView>;
    return {
        { QStringLiteral("admin-dashboard-users"), 940, 720, dashboard([](auto&) {}) },
        { QStringLiteral("admin-dashboard-quality"), 940, 900,
            dashboard([](auto& state) { state.tab = QStringLiteral("quality"); }) },
        { QStringLiteral("admin-dashboard-error"), 940, 420, dashboard([](auto& state) {
             state.errorText = QStringLiteral("Questo account non è admin: il server ha negato l'accesso (403). La "
                                              "dashboard è riservata all'account amministratore.");
         }) },
        { QStringLiteral("admin-developer-overview"), 1040, 1100, developer([](auto&) {}) },
        { QStringLiteral("admin-developer-search"), 1040, 760, developer([](auto& state) {
             state.search = QStringLiteral("nessuno");
             state.filter = DeveloperRows::Filter::active7;
         }) },
        { QStringLiteral("admin-developer-user"), 1040, 1200, developer([](auto& state) {
             // A user with a name and with activity; the 40 sessions repeat their day after 17 and
             // alternate between two apps. The three empty braces leave version, edit ratio and
             // correction unset.
             state.selectedUser = state.rows[1];
             for (int i = 0; i < 40; ++i)
                 state.userSessions.append({ QStringLiteral("2026-03-%1T10:15:30Z").arg(1 + i % 17, 2, 10, QChar(u'0')),
                     QStringLiteral("perche non va il deploy"), QStringLiteral("perché non va il deploy su github"),
                     i % 2 ? QStringLiteral("firefox") : QStringLiteral("org.gnome.Terminal"), {}, {}, {} });
         }) },
        { QStringLiteral("admin-developer-user-private"), 1040, 640, developer([](auto& state) {
             // Row 2 is one of the nameless users, so this scene also covers a selected user
             // without a name; no sessions are added.
             state.selectedUser = state.rows[2];
             state.userConsent = false;
         }) },
    };
}

} // namespace AdminScenes
