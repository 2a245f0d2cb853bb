// A 50-session batch round trip to the real backend program on loopback: the production transport's
// POST of one upload body, the backend's check and store, and the reply.
#include "account/sync/SessionSyncUploader.h"
#include "account/sync/SyncSession.h"
#include "account/sync/URLSessionSyncTransport.h"
#include "BenchBackend.h"
#include "platform/HttpClient.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <future>

namespace {

// Starts the backend, signs up one account for its token, builds one upload body and posts that
// body again and again, each pass waiting for the reply. Start, sign-up and body building happen
// ahead of the loop, so the figures hold the round trip alone. The order is fixed: signUp needs a
// running backend, and each post needs the token it returns.
QString signUp(const QUrl& base)
{
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(base.toString() + QStringLiteral("/api/auth/signup"));
    request.headers.append({ QByteArray("Content-Type"), QByteArray("application/json") });
    request.body = QJsonDocument(QJsonObject { { "email", "bench@example.com" }, { "password", "segreto123" } })
                       .toJson(QJsonDocument::Compact);
    const HttpResult result = HttpClient::perform(request);
    // A reply that is not a JSON object, or has no string under token, comes out as an empty
    // string; after that only the loop's status check is left to end the case.
    return QJsonDocument::fromJson(result.response.body).object().value("token").toString();
}

QList<SyncSession> batch()
{
    QList<SyncSession> sessions;
    for (int n = 0; n < 50; ++n) {
        SyncSession s;
        // A fresh id for each of the 50 sessions keeps them distinct; Qt writes the hex digits in
        // lower case, hence toUpper.
        s.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        s.timestamp = QDateTime::currentDateTimeUtc();
        s.rawWhisper = QStringLiteral("allora domani vado a roma con il treno delle nove e poi ti scrivo");
        s.finalText = QStringLiteral("Allora, domani vado a Roma con il treno delle nove, poi ti scrivo.");
        s.appBundleID = QStringLiteral("org.gnome.TextEditor");
        s.locale = QStringLiteral("it_IT");
        s.appVersion = QStringLiteral("1.0");
        sessions.append(s);
    }
    return sessions;
}

void BM_SessionBatchRoundTrip(benchmark::State& state)
{
    Backend backend;
    if (!backend.start()) {
        state.SkipWithError("quenvale-backend did not start");
        return;
    }
    const QString token = signUp(backend.base);
    const QUrl url = SessionSyncUploader::sessionsURL(backend.base);
    // Serialised once, so later passes send ids the backend was already sent in the first.
    const QByteArray body = SessionSyncUploader::uploadBody(batch());
    URLSessionSyncTransport transport(std::chrono::seconds(20));
    for (auto _ : state) {
        // A promise can be set only once, so each pass has its own. The callback holds it by
        // reference, and get() below keeps it alive until the reply. This thread runs no event
        // loop while it waits, so the callback must not depend on one here.
        std::promise<std::optional<int>> reply;
        transport.post(
            url, body, token, [&reply](std::optional<int> status, std::optional<QString>) { reply.set_value(status); });
        // An empty optional is also unequal to 200, so a post without any status ends the case
        // too.
        if (reply.get_future().get() != 200) {
            state.SkipWithError("the backend refused the batch");
            return;
        }
    }
    state.counters["requests/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // The 50 must match the count in batch(): 20 requests/s show as 1,000 sessions/s.
    state.counters["sessions/s"] = benchmark::Counter(double(state.iterations()) * 50, benchmark::Counter::kIsRate);
}
// The thread sleeps while it waits, so CPU time would leave out most of the round trip.
BENCHMARK(BM_SessionBatchRoundTrip)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
