// The admin dashboard over a large users overview: the answer decoded, the users table laid out and its
// first screen painted.
#include "OffscreenBenchMain.h"

#include "admin/AdminDashboardView.h"
#include "admin/AdminScenes.h"
#include "admin/DeveloperSectionView.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Measures two costs of the admin pages over generated users: turning an overview answer into a
// painted dashboard, and filtering and sorting the developer table. This helper encodes sample
// rows as the JSON that the first benchmark decodes, while the second works on the rows directly.
// Both prepare their input before the timed loop, so generating it is not counted.
QByteArray overviewBody(int users)
{
    QJsonArray rows;
    for (const AdminUserRow& row : AdminScenes::sampleUsers(users, 1.77e12)) {
        QJsonObject o { { QStringLiteral("id"), row.id }, { QStringLiteral("email"), row.email },
            { QStringLiteral("dictations_total"), row.dictationsTotal },
            { QStringLiteral("seconds_total"), row.secondsTotal }, { QStringLiteral("days_active"), row.daysActive } };
        // An absent optional leaves its key out instead of writing null, so the decoder also meets
        // rows with missing fields.
        if (row.lastSeenAt)
            o.insert(QStringLiteral("last_seen_at"), *row.lastSeenAt);
        if (row.lastPlatform)
            o.insert(QStringLiteral("last_platform"), *row.lastPlatform);
        if (row.topPercent)
            o.insert(QStringLiteral("top_percent"), *row.topPercent);
        rows.append(o);
    }
    return QJsonDocument(QJsonObject { { QStringLiteral("users"), rows }, { QStringLiteral("count"), users },
                             { QStringLiteral("generated_at"), 1.77e12 } })
        .toJson(QJsonDocument::Compact);
}

void BM_DecodeAndLayOutOverview(benchmark::State& state)
{
    const QByteArray body = overviewBody(int(state.range(0)));
    // Declared outside the loop so that it outlives every view built on it.
    AdminServices services;
    for (auto _ : state) {
        QString error;
        auto overview = AdminDecode::overview(body, &error);
        // A new view each round makes its construction and destruction part of the measured time.
        AdminDashboardView view(services);
        view.resize(940, 720);
        AdminDashboardView::State shown;
        // Moving the rows is fine because each round decodes its own overview.
        shown.rows = std::move(overview->users);
        view.present(std::move(shown));
        // Same size as the view, so the picture holds exactly one screen however many rows there
        // are.
        QImage image(940, 720, QImage::Format_ARGB32_Premultiplied);
        view.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
    state.SetLabel("users");
}
BENCHMARK(BM_DecodeAndLayOutOverview)->Arg(10'000)->Unit(benchmark::kMillisecond);

void BM_DeveloperTableSearch(benchmark::State& state)
{
    const QList<AdminUserRow> rows = AdminScenes::sampleUsers(int(state.range(0)), 1.77e12);
    // The time passed here is the one the samples were generated with, so the activity filter
    // gives the same result on any day.
    for (auto _ : state)
        benchmark::DoNotOptimize(DeveloperRows::visibleRows(rows, DeveloperRows::Filter::active7,
            QStringLiteral("rossi"), DeveloperRows::SortField::days, false, 1.77e12));
}
BENCHMARK(BM_DeveloperTableSearch)->Arg(10'000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runOffscreenBenchmarks(argc, argv);
}
