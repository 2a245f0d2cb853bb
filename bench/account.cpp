// The account's hot paths: the token read every backend client makes (16 threads at once), and a
// sign-in round trip against the real backend service on loopback (requests per second). A refused
// sign-in takes as long for an address with no account as for a known one with a wrong password, and
// sixteen clients sending their requests a byte at a time do not hold a sign-in up.
#include "BackendServer.h"
#include "account/AuthClient.h"
#include "account/AuthTokenStore.h"
#include "support/RawClient.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <thread>

namespace {

AuthTokenStore& signedInStore()
{
    static AuthTokenStore* store = [] {
        auto* s = new AuthTokenStore();
        (void)s->saveAuthToken(QStringLiteral("token-del-benchmark"));
        return s;
    }();
    return *store;
}

void BM_AuthTokenRead(benchmark::State& state)
{
    AuthTokenStore& store = signedInStore();
    for (auto _ : state)
        benchmark::DoNotOptimize(store.authToken());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AuthTokenRead)->Threads(1)->Threads(16)->UseRealTime();

// The service on its own thread, with one account to sign in to.
struct Backend {
    QTemporaryDir folder;
    std::unique_ptr<BackendServer> server;
    std::thread thread;
    QUrl base;

    Backend()
    {
        server = std::make_unique<BackendServer>(folder.filePath(QStringLiteral("bench.sqlite")));
        QString error;
        if (!server->start(QStringLiteral("127.0.0.1"), 0, &error))
            qFatal("backend: %s", qPrintable(error));
        thread = std::thread([this] { server->serve(); });
        base = QUrl(QStringLiteral("http://127.0.0.1:%1/api/auth").arg(server->port()));
        const auto created
            = AuthClient::signup(base, QStringLiteral("bench@example.com"), QStringLiteral("segreto123"));
        if (!created.ok())
            qFatal("backend: sign-up failed");
    }
    ~Backend()
    {
        server->stop();
        thread.join();
    }
};

Backend& backendWithOneAccount()
{
    static Backend backend;
    return backend;
}

void BM_BackendSignIn(benchmark::State& state)
{
    const Backend& backend = backendWithOneAccount();
    for (auto _ : state) {
        const auto outcome
            = AuthClient::login(backend.base, QStringLiteral("bench@example.com"), QStringLiteral("segreto123"));
        if (!outcome.ok())
            state.SkipWithError("sign-in failed");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BackendSignIn)->Unit(benchmark::kMillisecond)->UseRealTime()->Threads(1)->Threads(4);

void BM_BackendSignInRefused(benchmark::State& state)
{
    const Backend& backend = backendWithOneAccount();
    const QString email = state.range(0) ? QStringLiteral("bench@example.com") : QStringLiteral("nobody@example.com");
    for (auto _ : state) {
        if (AuthClient::login(backend.base, email, QStringLiteral("sbagliata")).ok())
            state.SkipWithError("a wrong password was taken");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BackendSignInRefused)->ArgName("known")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// Sixteen connections that keep a sign-in request going a byte every half second while the benchmark signs in.
void BM_BackendSignInBesideSlowClients(benchmark::State& state)
{
    const Backend& backend = backendWithOneAccount();
    const TricklingClients slow(backend.server->port(), 16);
    if (!slow.connected()) {
        state.SkipWithError("a slow client could not connect");
        return;
    }
    for (auto _ : state) {
        if (!AuthClient::login(backend.base, QStringLiteral("bench@example.com"), QStringLiteral("segreto123")).ok())
            state.SkipWithError("sign-in failed");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BackendSignInBesideSlowClients)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
