// The audios sync against the real backend program on loopback: a first push of 2,000 dictations with
// their audio (items per second, the process's peak memory), and a pull of 2,000 items merged into
// the history.
#include "BenchBackend.h"
#include "BenchSmoke.h"
#include "audios/sync/AudiosSyncer.h"
#include "dictation/AudioArchive.h"
#include "history/TranscriptionHistoryStore.h"
#include "platform/HttpClient.h"
#include "platform/UserDefaults.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

namespace {

// Measures a first push and a pull with merge between an AudiosSyncer and a backend process
// started for each benchmark. signUp() obtains the token, Device fills a history and an audio
// folder on disk, and BenchAccount tells the syncer which storage folder is current. Giving
// Device::storage a new path before a run makes the same syncer begin with empty sync state. The
// pull case first plays a second device that pushes newer edits of the same records. A smoke run
// uses 100 items in place of 2,000.
const int kItems = benchSmoke() ? 100 : 2000;

// Creates the account over plain HTTP and returns its token. A reply that is not JSON, or has no
// token, gives an empty string and no error.
QString signUp(const QUrl& base)
{
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(base.toString() + QStringLiteral("/api/auth/signup"));
    request.headers.append({ QByteArray("Content-Type"), QByteArray("application/json") });
    request.body = QJsonDocument(QJsonObject { { "email", "bench-audios@example.com" }, { "password", "segreto123" } })
                       .toJson(QJsonDocument::Compact);
    return QJsonDocument::fromJson(HttpClient::perform(request).response.body).object().value("token").toString();
}

// The bench account on one device; the storage folder is the device's as it is when read (each run takes a new one).
class BenchAccount final : public AudiosSyncAccount {
public:
    BenchAccount(QString token, const QString& storage)
        : m_token(std::move(token))
        , m_storage(storage)
    {
    }
    std::optional<QString> token() const override { return m_token; }
    QString identity() const override { return QStringLiteral("bench-audios@example.com"); }
    QString deviceID() const override { return QStringLiteral("mac-bench"); }
    QString storageDir() const override { return m_storage; }

private:
    QString m_token;
    // A reference, not a copy: storageDir() returns whatever Device::storage holds at the time of
    // the call. The string passed to the constructor must therefore outlive the account, and a
    // temporary would not do.
    const QString& m_storage;
};

// One device: a history of 2,000 dictations of the last days, each with 16 KB of audio.
struct Device {
    // Declared first because the paths below are built from it. It is also destroyed last, so the
    // folder is removed after the objects that use its files.
    QTemporaryDir home;
    UserDefaults defaults { home.filePath("defaults.json") };
    TranscriptionHistoryStore history { home.filePath("history.jsonl"), 5000, 30 };
    AudioArchive archive { home.filePath("audio") };
    QString storage = home.filePath("data");
    // The syncer is given plain pointers to the history, archive and defaults above. Being the
    // last member it is destroyed first, while they still exist.
    std::unique_ptr<AudiosSyncer> syncer;

    Device(const QUrl& base, const QString& token)
    {
        // Opening a file for writing does not create its parent folder, so the folder must exist
        // before the loop.
        QDir().mkpath(archive.directory());
        // Filler bytes, not playable sound. At 2,000 items they come to 32,768,000 bytes, about 31
        // MiB of audio.
        const QByteArray audio(16 * 1024, 'a');
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (int i = 0; i < kItems; ++i) {
            // Records lie one minute apart going back from now, so the oldest of 2,000 is 1,999
            // minutes old, a little over 33 hours.
            TranscriptionRecord record = TranscriptionRecord::make(now.addSecs(-60 * i),
                QStringLiteral("dettatura numero %1 per la prova").arg(i),
                QStringLiteral("Dettatura numero %1 per la prova.").arg(i));
            // The file name is set before the record is appended, so the history entry points to
            // its audio.
            record.audioFile = record.id + QStringLiteral(".m4a");
            QFile file(archive.fileURL(*record.audioFile));
            file.open(QIODevice::WriteOnly);
            file.write(audio);
            history.append(record);
        }
        AudiosSyncer::Config c;
        c.transport = std::make_shared<HttpAudiosTransport>(std::chrono::seconds(60));
        c.baseURL = base;
        c.account = std::make_shared<BenchAccount>(token, storage);
        c.syncSwitch = std::make_shared<PresetAudiosSyncSwitch>(true, true);
        c.history = &history;
        c.archive = &archive;
        c.defaults = &defaults;
        c.autoSchedule = false;
        syncer = std::make_unique<AudiosSyncer>(std::move(c));
    }
};

// On Linux ru_maxrss is in kilobytes, so 204,800 gives 200. It is the highest value since the
// process started and never falls, so it also covers setup and any benchmark that ran earlier.
double peakMemoryMB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void BM_PushDictationsWithAudio(benchmark::State& state)
{
    Backend backend;
    if (!backend.start()) {
        state.SkipWithError("quenvale-backend did not start");
        return;
    }
    Device device(backend.base, signUp(backend.base));
    int run = 0;
    for (auto _ : state) {
        // A fresh sync state each time: the first run's bootstrap marks every dictation, then push and upload.
        device.storage = device.home.filePath(QStringLiteral("data-%1").arg(++run));
        if (device.syncer->runSync().kind != AudiosSyncer::Outcome::done) {
            state.SkipWithError("the run failed");
            return;
        }
    }
    // A rate counter is divided by the elapsed time, which UseRealTime makes wall time: two runs
    // of 2,000 items in 10 seconds give 400 items/s.
    state.counters["items/s"] = benchmark::Counter(double(state.iterations()) * kItems, benchmark::Counter::kIsRate);
    state.counters["peak MB"] = peakMemoryMB();
}
BENCHMARK(BM_PushDictationsWithAudio)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(benchIterations(2));

void BM_PullAndMergeIntoHistory(benchmark::State& state)
{
    Backend backend;
    if (!backend.start()) {
        state.SkipWithError("quenvale-backend did not start");
        return;
    }
    const QString token = signUp(backend.base);
    Device device(backend.base, token);
    // The other device's edits of the same 2,000 dictations, later than here.
    std::vector<AudioItemWire> items;
    for (const TranscriptionRecord& record : device.history.records()) {
        // Built from this device's own records, so the pulled items meet existing history entries
        // instead of adding unrelated ones.
        AudioItemWire w = AudioItemWire::fromRecord(record, QStringLiteral("mac-other"));
        // One minute ahead of the present, while the newest local record was made at the present
        // or before, so the remote edit is the later one for every item.
        w.updated_at = QDateTime::currentMSecsSinceEpoch() + 60000;
        w.title = QStringLiteral("Titolo da un altro dispositivo");
        items.push_back(w);
    }
    for (const auto& batch : batchPushItems(items, QStringLiteral("mac-other"), 100, 700000)) {
        HttpRequest request;
        request.method = "POST";
        request.url = QUrl(backend.base.toString() + QStringLiteral("/api/audios/push"));
        request.headers.append({ QByteArray("Content-Type"), QByteArray("application/json") });
        request.headers.append({ QByteArray("Authorization"), "Bearer " + token.toUtf8() });
        request.body = AudiosWire::pushBody(QStringLiteral("mac-other"), batch);
        if (!HttpClient::perform(request).ok()) {
            state.SkipWithError("the backend refused the push");
            return;
        }
    }
    // The merge changes the history file, so an untouched copy is kept and every pass starts from
    // it. Otherwise a second pass would find the edits already merged.
    const QString pristine = device.home.filePath("history-pristine.jsonl");
    QFile::copy(device.history.fileURL(), pristine);
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // QFile::copy does not overwrite an existing file, hence a new name for each run.
        const QString copy = device.home.filePath(QStringLiteral("history-%1.jsonl").arg(++run));
        QFile::copy(pristine, copy);
        device.history.setFileURL(copy);
        device.storage = device.home.filePath(QStringLiteral("pull-%1").arg(run));
        AudiosSyncStorage storage(device.storage);
        AudiosSyncState bootstrapped;
        // The state is saved as already bootstrapped, before the pull can read it, in a folder
        // that holds nothing from earlier passes.
        bootstrapped.bootstrapped = true;
        storage.saveState(bootstrapped);
        state.ResumeTiming();
        // The identity and the folder repeat what BenchAccount returns, since pullItems is called
        // directly with a context made by hand. Calling it alone also keeps the push of local
        // items out of the figure.
        const AudiosSyncer::RunContext context { token, QStringLiteral("bench-audios@example.com"), device.storage, 0 };
        if (device.syncer->pullItems(context, storage).kind != AudiosSyncer::Outcome::done) {
            state.SkipWithError("the pull failed");
            return;
        }
    }
    state.counters["items"] = kItems;
}
BENCHMARK(BM_PullAndMergeIntoHistory)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(benchIterations(3));

} // namespace

// The sync needs no window, so a QCoreApplication is enough; it is created before the benchmarks
// so that Qt's networking and processes have an application object.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
