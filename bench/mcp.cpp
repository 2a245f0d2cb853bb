// One MCP round against the real backend program on loopback: a page of 100 inbox items (terms and
// snippets, fetched in two pages of 50) applied to the dictionary and the snippets file and
// acknowledged, then the upload gate sending 200 dictations in one request.
#include "connectors/MCPSyncSources.h"
#include "connectors/McpSync.h"

#include "core/AccountScope.h"
#include "platform/HttpClient.h"
#include "platform/UserDefaults.h"
#include "BuildPaths.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Times one call of MCPSync::runRound against a backend process started by the benchmark itself.
// An account is signed up over HTTP and its token is used both for the tool calls that fill the
// inbox and by the sources object the round reads from. Filling the inbox and clearing local state
// happen with the clock paused, so each iteration starts with an empty dictionary, no snippets
// file and no record of an earlier push. The backend must have announced its address before
// anything is posted, since the request URLs are built from it.
struct Backend {
    // Declared before process and so destroyed after it: the database's folder is removed only
    // once the process object is gone.
    QTemporaryDir dir;
    QProcess process;
    QUrl base;

    // Gives false if the program exits early, 60 seconds pass without an address, or the address
    // does not parse.
    bool start()
    {
        // Port 0 lets the system pick a free port, so the real one is known only from the line the
        // program prints.
        process.start(QStringLiteral(QV_BACKEND_PATH),
            { QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--database"), dir.filePath("b.sqlite") });
        QDeadlineTimer deadline(std::chrono::seconds(60));
        while (!deadline.hasExpired() && process.state() != QProcess::NotRunning) {
            if (process.canReadLine()) {
                const QByteArray line = process.readLine().trimmed();
                const qsizetype at = line.indexOf("listening on ");
                if (at >= 0) {
                    // The searched words are 13 characters long: found at index 0, they put the
                    // address at index 13. Text before them is skipped.
                    base = QUrl(QString::fromUtf8(line.mid(at + 13)));
                    return base.isValid();
                }
                // Lines already buffered are used up before waiting again, because
                // waitForReadyRead returns early only for new data.
                continue;
            }
            process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        }
        return false;
    }
    // Runs on the benchmark's early returns too, so a failed start or a skipped round leaves no
    // backend behind.
    ~Backend()
    {
        process.terminate();
        if (!process.waitForFinished(10000))
            process.kill();
    }
};

HttpResult post(const QUrl& url, const QString& token, const QJsonObject& body)
{
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.headers.append({ QByteArray("Content-Type"), QByteArray("application/json") });
    // Sign-up is posted before a token exists; an empty one leaves the header out.
    if (!token.isEmpty())
        request.headers.append({ "Authorization", "Bearer " + token.toUtf8() });
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return HttpClient::perform(request);
}

// An outside assistant's call of one tool on /mcp.
void callTool(const QUrl& base, const QString& token, const QString& name, const QJsonObject& arguments)
{
    (void)post(QUrl(base.toString() + QStringLiteral("/mcp")), token,
        { { "jsonrpc", "2.0" }, { "id", 1 }, { "method", "tools/call" },
            { "params", QJsonObject { { "name", name }, { "arguments", arguments } } } });
}

// One signed-in account with its dictations and snippets file, on the real clock.
class BenchSources final : public MCPSyncSources {
public:
    BenchSources(QString token, std::vector<TranscriptionRecord> history, QString snippets)
        : m_token(std::move(token))
        , m_history(std::move(history))
        , m_snippets(std::move(snippets))
    {
    }
    std::optional<QString> token() override { return m_token; }
    std::vector<TranscriptionRecord> history() override { return m_history; }
    QString snippetsPath(const QString&) override { return m_snippets; }
    QDateTime now() override { return QDateTime::currentDateTimeUtc(); }

private:
    QString m_token;
    std::vector<TranscriptionRecord> m_history;
    QString m_snippets;
};

void BM_MCPRound(benchmark::State& state)
{
    Backend backend;
    if (!backend.start()) {
        state.SkipWithError("quenvale-backend did not start");
        return;
    }
    const QString token
        = QJsonDocument::fromJson(post(QUrl(backend.base.toString() + QStringLiteral("/api/auth/signup")), {},
                                      { { "email", "bench@example.com" }, { "password", "segreto123" } })
                                      .response.body)
              .object()
              .value("token")
              .toString();
    (void)post(QUrl(backend.base.toString() + QStringLiteral("/mcp")), token,
        { { "jsonrpc", "2.0" }, { "id", 0 }, { "method", "initialize" },
            { "params", QJsonObject { { "clientInfo", QJsonObject { { "name", "Claude" } } } } } });
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    std::vector<TranscriptionRecord> history;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The dictations are one second apart and oldest first: number 0 is 3600 seconds old, number
    // 199 is 3401.
    for (int i = 0; i < 200; ++i)
        history.push_back(TranscriptionRecord::make(now.addSecs(-3600 + i), QStringLiteral("dettatura %1").arg(i),
            QStringLiteral("Dettatura numero %1 per il benchmark.").arg(i)));
    MCPSync::Services services;
    const QString snippets = dir.filePath(QStringLiteral("snippets.json"));
    services.sources = std::make_shared<BenchSources>(token, history, snippets);
    services.base = backend.base;
    services.defaults = &defaults;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        // Odd numbers leave snippets and even ones terms, 50 of each. The round number keeps names
        // from repeating across iterations: in round 3, item 5 is "s3-5" and item 4 is
        // "Termine3x4".
        for (int i = 0; i < 100; ++i) {
            if (i % 2)
                callTool(backend.base, token, QStringLiteral("leave_snippet"),
                    { { "trigger", QStringLiteral("s%1-%2").arg(round).arg(i) }, { "text", "Testo dello snippet" } });
            else
                callTool(backend.base, token, QStringLiteral("leave_term"),
                    { { "term", QStringLiteral("Termine%1x%2").arg(round).arg(i) } });
        }
        // Without forgetting the last push, later rounds would not have all 200 dictations to send
        // again; the dictionary and snippets are emptied so that items are applied to the same
        // blank state.
        MCPSync::clearLastPushedAt(defaults);
        setDictionaryText(QString(), defaults);
        QFile::remove(snippets);
        state.ResumeTiming();
        if (!MCPSync::runRound(services)) {
            state.SkipWithError("a round was already running");
            return;
        }
    }
    state.counters["dictations"] = 200;
    state.counters["inbox_items"] = 100;
}
// Wall time is reported because much of a round is spent waiting for another process, which this
// thread's CPU time would not show. The fixed count bounds the untimed work, 100 requests per
// iteration.
BENCHMARK(BM_MCPRound)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
