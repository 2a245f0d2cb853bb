// The backend as a busy service: sign-ins in a storm (throughput, the slowest 1 %, how many were asked to
// come back later), a storm of many users beside another user's requests, one request after another on a
// kept-alive connection, and a device's 500-item audios push. All against the real backend program on loopback.
#include "BenchBackend.h"
#include "BenchSmoke.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

// The same body signs the account up in LoadedBackend and logs it in from BM_SignInStorm, so every
// client of that storm goes for one single account.
const std::string kCredentials = R"({"email":"tempesta@example.com","password":"segreto123"})";

// The backend with one account; its token.
struct LoadedBackend {
    Backend backend;
    // Taken from the sign-up reply while the object is built; the kept-alive and push benchmarks
    // send it as their Bearer token.
    std::string token;

    LoadedBackend()
    {
        if (!backend.start())
            qFatal("backend: did not start");
        // Only a 503 is tried again, a second later. A missing answer or any other status ends the
        // program, so the constructor returns only after a 201.
        for (;;) {
            httplib::Client client(backend.base.host().toStdString(), backend.base.port());
            const auto created = client.Post("/api/auth/signup", kCredentials, "application/json");
            if (created && created->status == 201) {
                token = QJsonDocument::fromJson(QByteArray::fromStdString(created->body))
                            .object()
                            .value(QStringLiteral("token"))
                            .toString()
                            .toStdString();
                return;
            }
            if (!created || created->status != 503)
                qFatal("backend: sign-up refused");
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    }
    [[nodiscard]] httplib::Client client() const
    {
        // Each caller gets a client of its own, hence its own connection, and the storm's threads
        // share nothing but this const object. The 60 s read timeout lets a slow answer be
        // measured instead of being taken for a missing one.
        httplib::Client c(backend.base.host().toStdString(), backend.base.port());
        c.set_read_timeout(60);
        return c;
    }
};

LoadedBackend& loaded()
{
    // Built at the first call and then shared by the benchmarks that call it, so the account and
    // the pushed items stay from one to the next.
    static LoadedBackend backend;
    return backend;
}

// range(0) clients sign in at once, each on a connection of its own.
void BM_SignInStorm(benchmark::State& state)
{
    // Called ahead of the timed loop, so that starting the backend and signing up are not
    // measured.
    const LoadedBackend& backend = loaded();
    const int clients = benchSmoke() ? 8 : int(state.range(0));
    std::vector<double> latencies;
    int refused = 0;
    int signedIn = 0;
    for (auto _ : state) {
        std::vector<std::future<std::pair<int, double>>> answers;
        // The async policy gives each client a running thread. A deferred task would only start at
        // its get(), and the sign-ins would follow one another instead of coming together.
        for (int i = 0; i < clients; ++i)
            answers.push_back(std::async(std::launch::async, [&backend] {
                auto client = backend.client();
                // httplib connects at the first request, so the time includes opening the
                // connection.
                const auto started = Clock::now();
                const auto answer = client.Post("/api/auth/login", kCredentials, "application/json");
                return std::pair { answer ? answer->status : 0,
                    std::chrono::duration<double, std::milli>(Clock::now() - started).count() };
            }));
        // The answers are gathered in launch order, which doesn't distort the latencies: each
        // thread has already timed its own request.
        for (auto& answer : answers) {
            const auto [status, ms] = answer.get();
            latencies.push_back(ms);
            signedIn += status == 200 ? 1 : 0;
            // 503: the hashing queue is full; 429: the account has as many checks running as it may.
            refused += status == 503 || status == 429 ? 1 : 0;
            if (status != 200 && status != 503 && status != 429)
                state.SkipWithError("a sign-in got neither an answer nor a refusal");
        }
    }
    std::sort(latencies.begin(), latencies.end());
    state.counters["p50_ms"] = latencies[latencies.size() / 2];
    // With 600 samples the index is 600 * 99 / 100 = 594, the sixth slowest. The min keeps the
    // index inside the vector.
    state.counters["p99_ms"] = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
    // A rate is divided by the measured time, which UseRealTime makes wall-clock time; the
    // refusals below are divided by the iterations, giving a figure per storm.
    state.counters["signed_in_per_s"] = benchmark::Counter(signedIn, benchmark::Counter::kIsRate);
    state.counters["refused"] = benchmark::Counter(refused, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SignInStorm)
    ->ArgName("clients")
    ->Arg(60)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(benchIterations(3));

// range(0) users sign in at once, each a client of its own behind the trusted proxy, to sixty accounts, while
// another user already signed in asks who they are every 20 ms: how long sign-ins and refusals take, and how
// long that user waits meanwhile. range(1): the processors the backend may use (0: all of them).
void BM_SignInStormBesideOtherUsers(benchmark::State& state)
{
    const int clients = benchSmoke() ? 12 : int(state.range(0));
    const int accounts = benchSmoke() ? 3 : 60;
    // A backend of its own instead of loaded(): its proxy option and its processor limit must not
    // reach the other benchmarks.
    Backend backend;
    if (!backend.start({ QStringLiteral("--trusted-proxy"), QStringLiteral("127.0.0.1") }))
        qFatal("backend: did not start");
    // Returns the token only after a 201. Any other outcome, a missing answer included, is tried
    // again after 200 ms, on the same client.
    const auto signUp = [&backend](const std::string& email) {
        httplib::Client client(backend.base.host().toStdString(), backend.base.port());
        client.set_read_timeout(60);
        for (;;) {
            const auto created = client.Post("/api/auth/signup",
                R"({"email":")" + email + R"(","password":"segreto123"})", "application/json");
            if (created && created->status == 201)
                return QJsonDocument::fromJson(QByteArray::fromStdString(created->body))
                    .object()
                    .value(QStringLiteral("token"))
                    .toString()
                    .toStdString();
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    };
    for (int i = 0; i < accounts; ++i)
        (void)signUp("folla" + std::to_string(i) + "@example.com");
    // This account is not among those the storm signs in to, so its waits come from the load on
    // the backend and not from checks on its own account.
    const std::string reader = signUp("lettore@example.com");
    // Done after the sign-ups, so that only the storm runs on the single processor, number 0.
    if (state.range(1) > 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(0, &one);
        // On Linux affinity belongs to a thread, not to a process, so each thread listed under the
        // backend's task directory is pinned. Threads started later inherit the mask of the one
        // that creates them.
        const QDir tasks(QStringLiteral("/proc/%1/task").arg(backend.process.processId()));
        for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            ::sched_setaffinity(pid_t(task.toInt()), sizeof one, &one);
    }
    std::vector<double> signInMs;
    std::vector<double> refusalMs;
    // Only the reading thread writes here while a storm runs, and the percentiles are taken after
    // its join, so no lock is needed.
    std::vector<double> readerMs;
    int signedIn = 0;
    for (auto _ : state) {
        std::atomic<bool> over { false };
        std::thread reading([&] {
            httplib::Client client(backend.base.host().toStdString(), backend.base.port());
            const httplib::Headers headers { { "Authorization", "Bearer " + reader } };
            while (!over) {
                const auto started = Clock::now();
                (void)client.Get("/api/auth/me", headers);
                readerMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
                // The pause follows the answer, so slow answers mean fewer samples: one that takes
                // 500 ms leaves a single figure, not 25.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        std::vector<std::future<std::pair<int, double>>> answers;
        for (int i = 0; i < clients; ++i)
            answers.push_back(std::async(std::launch::async, [&backend, i, accounts] {
                httplib::Client client(backend.base.host().toStdString(), backend.base.port());
                client.set_read_timeout(60);
                const httplib::Headers forwarded { { "X-Forwarded-For",
                    "10.1." + std::to_string(i / 250) + "." + std::to_string(1 + i % 250) } };
                const auto started = Clock::now();
                // The remainder spreads the clients evenly: with 300 clients and 60 accounts,
                // clients 0, 60, 120, 180 and 240 all sign in to folla0.
                const auto answer = client.Post("/api/auth/login", forwarded,
                    R"({"email":"folla)" + std::to_string(i % accounts) + R"(@example.com","password":"segreto123"})",
                    "application/json");
                return std::pair { answer ? answer->status : 0,
                    std::chrono::duration<double, std::milli>(Clock::now() - started).count() };
            }));
        // Sign-ins and refusals are timed apart, since mixing them would hide how long either
        // takes.
        for (auto& answer : answers) {
            const auto [status, ms] = answer.get();
            (status == 200 ? signInMs : refusalMs).push_back(ms);
            signedIn += status == 200 ? 1 : 0;
            if (status != 200 && status != 429 && status != 503)
                state.SkipWithError("a sign-in got neither an answer nor a refusal");
        }
        // Set only once every sign-in is answered, so the reader keeps asking through the whole
        // storm. The join must come before the flag and the thread go out of scope.
        over = true;
        reading.join();
        // The next storm finds the accounts as this one did: nobody waits for an earlier one's attempts.
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        state.ResumeTiming();
    }
    // Sorts the caller's vector in place, which is harmless once the order of arrival no longer
    // matters. An empty one, as when nobody was refused, gives 0 and never reaches the size() - 1
    // below, which would wrap round.
    const auto percentile = [](std::vector<double>& values, int p) {
        if (values.empty())
            return 0.0;
        std::sort(values.begin(), values.end());
        // For 300 values, p = 50 takes index 150, while p = 100 gives 300, which the min brings
        // back to 299, the largest.
        return values[std::min(values.size() - 1, values.size() * size_t(p) / 100)];
    };
    state.counters["signin_p50_ms"] = percentile(signInMs, 50);
    state.counters["signin_max_ms"] = percentile(signInMs, 100);
    state.counters["refusal_p50_ms"] = percentile(refusalMs, 50);
    state.counters["refusal_max_ms"] = percentile(refusalMs, 100);
    state.counters["other_user_p50_ms"] = percentile(readerMs, 50);
    state.counters["other_user_max_ms"] = percentile(readerMs, 100);
    state.counters["signed_in"] = benchmark::Counter(signedIn, benchmark::Counter::kAvgIterations);
    state.counters["refused"] = benchmark::Counter(double(refusalMs.size()), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SignInStormBesideOtherUsers)
    ->ArgNames({ "clients", "one_processor" })
    ->Args({ 300, 0 })
    ->Args({ 300, 1 })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(benchIterations(2));

// One request after another on the same connection, as an assistant over MCP makes them.
void BM_KeepAliveRequest(benchmark::State& state)
{
    const LoadedBackend& backend = loaded();
    auto client = backend.client();
    // httplib closes the connection after each request unless told otherwise; with this, and one
    // client for the whole loop, later requests skip the connecting.
    client.set_keep_alive(true);
    const httplib::Headers headers { { "Authorization", "Bearer " + backend.token } };
    for (auto _ : state) {
        const auto answer = client.Get("/api/auth/me", headers);
        if (!answer || answer->status != 200)
            state.SkipWithError("the request failed");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KeepAliveRequest)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A device's batch of 500 audio items, each a new version of the last.
void BM_AudiosPush500(benchmark::State& state)
{
    const LoadedBackend& backend = loaded();
    auto client = backend.client();
    const httplib::Headers headers { { "Authorization", "Bearer " + backend.token } };
    qint64 version = 1700000000000;
    for (auto _ : state) {
        // Building and serialising the batch stays out of the measured time, which covers the push
        // alone.
        state.PauseTiming();
        QJsonArray items;
        // The ids voce-0 to voce-499 are the same in each batch, so a higher updated_at is what
        // makes them new versions.
        ++version;
        for (int i = 0; i < 500; ++i)
            items.append(QJsonObject { { QStringLiteral("id"), QStringLiteral("voce-%1").arg(i) },
                { QStringLiteral("updated_at"), version }, { QStringLiteral("kind"), QStringLiteral("dictation") },
                { QStringLiteral("text"), QStringLiteral("Una dettatura di prova numero %1").arg(i) } });
        const std::string body = QJsonDocument(
            QJsonObject { { QStringLiteral("device"), QStringLiteral("bench") }, { QStringLiteral("items"), items } })
                                     .toJson(QJsonDocument::Compact)
                                     .toStdString();
        state.ResumeTiming();
        const auto answer = client.Post("/api/audios/push", headers, body, "application/json");
        if (!answer || answer->status != 200)
            state.SkipWithError("the push failed");
    }
    // Counts 500 items per push, so the reported rate is in items and not in requests.
    state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_AudiosPush500)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(benchIterations(10));

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Takes the library's own options out of the arguments, among them the filter that decides
    // which benchmarks run, so it must precede the run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
