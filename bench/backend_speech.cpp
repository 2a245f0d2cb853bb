// Recognition through the backend's own speech server (the real whisper-server with the tests' tiny model):
// how long one recognition of half a second of silence takes, and how long the next user waits after fifty
// clients sent one each and hung up half a second later.
#include "BenchBackend.h"
#include "BenchSmoke.h"
#include "engines/tuning/WhisperTuning.h"
#include "support/TinyModels.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

const std::string kBoundary = "qvbenchboundary";

// Half a second of silence (the speech server's own warm-up clip), in the program's upload form.
std::string recognitionForm()
{
    return "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"audio.wav\"\r\n"
        + "Content-Type: audio/wav\r\n\r\n" + WhisperTuning::silentClip().toStdString() + "\r\n--" + kBoundary
        + "--\r\n";
}

struct SpeechBackend {
    Backend backend;
    std::string token;

    SpeechBackend()
    {
        const QString model = QDir(backend.dir.path()).filePath(QStringLiteral("tiny-speech.bin"));
        QString error;
        if (!missingRealServers().isEmpty() || !writeTinySpeechModel(model, &error))
            qFatal("the real speech server or the tiny model is missing: %s", qPrintable(error));
        if (!backend.start({ QStringLiteral("--asr-model"), model }))
            qFatal("backend: did not start");
        httplib::Client client(backend.base.host().toStdString(), backend.base.port());
        client.set_read_timeout(60);
        const auto created = client.Post("/api/auth/signup",
            R"({"email":"ascolto@example.com","password":"segreto123"})", "application/json");
        if (!created || created->status != 201)
            qFatal("backend: sign-up refused");
        token = QJsonDocument::fromJson(QByteArray::fromStdString(created->body))
                    .object()
                    .value(QStringLiteral("token"))
                    .toString()
                    .toStdString();
    }

    // One recognition; its time in ms, or a negative figure when it failed.
    double recognise() const
    {
        httplib::Client client(backend.base.host().toStdString(), backend.base.port());
        client.set_read_timeout(120);
        const auto started = Clock::now();
        const auto answer = client.Post("/api/asr", { { "Authorization", "Bearer " + token } }, recognitionForm(),
            "multipart/form-data; boundary=" + kBoundary);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        return answer && answer->status == 200 ? ms : -1;
    }

    // range clients each send a recognition and hang up half a second later.
    void abandon(int clients) const
    {
        const std::string body = recognitionForm();
        const std::string request = "POST /api/asr HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token
            + "\r\nContent-Type: multipart/form-data; boundary=" + kBoundary
            + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        std::vector<int> sockets;
        for (int i = 0; i < clients; ++i) {
            const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in to {};
            to.sin_family = AF_INET;
            to.sin_port = htons(quint16(backend.base.port()));
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::connect(socket, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0)
                (void)::send(socket, request.data(), request.size(), MSG_NOSIGNAL);
            sockets.push_back(socket);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        for (const int socket : sockets)
            ::close(socket);
    }
};

SpeechBackend& speech()
{
    static SpeechBackend backend;
    return backend;
}

void BM_Recognition(benchmark::State& state)
{
    const SpeechBackend& backend = speech();
    for (auto _ : state)
        if (backend.recognise() < 0)
            state.SkipWithError("the recognition failed");
}
BENCHMARK(BM_Recognition)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(benchIterations(10));

// The time measured is the next user's recognition alone.
void BM_RecognitionAfterAbandonedOnes(benchmark::State& state)
{
    const SpeechBackend& backend = speech();
    const int clients = benchSmoke() ? 5 : int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        backend.abandon(clients);
        state.ResumeTiming();
        if (backend.recognise() < 0)
            state.SkipWithError("the recognition failed");
    }
}
BENCHMARK(BM_RecognitionAfterAbandonedOnes)
    ->ArgName("abandoned")
    ->Arg(50)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(benchIterations(5));

} // namespace

int main(int argc, char** argv)
{
    qputenv("QV_SOURCE_DIR", QV_SOURCE_DIR);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
