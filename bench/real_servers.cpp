// From the release of the key to the text typed, with the real whisper-server (built by scripts/setup) and the
// tiny speech model the tests write, on a 5 s clip: the pipeline as the program runs it, the request to the
// server and its reply, and the typing into a private Xvfb display. The history, the audio archive (on, as by
// default) and the statistics follow the typing and are timed apart (archive). Two ways to the WAV the server reads:
// - releaseToTypedText: as a dictation goes, the recorder records 5 s of a tone from a private sound server
//   and makes the WAV while recording; the release stops the recorder (timed);
// - releaseToTypedTextConvertedWhole: the fall-back, a clip that was not converted while recording is
//   converted whole after the release.
// Counters, in milliseconds per dictation: stop (the recorder's stop, with the end of the WAV), conversion,
// request_reply, typing (of which typing_pause is the pause between keys the typing speed asks for) and own,
// the program's share from the release to the last character typed: all but the server's answer and the pauses.
// firstRequestAfterStart/laterRequests: the recognition of the converted clip by a server started just before
// (ready and warmed up; warm_up: from ready to the end of its warm-up, untimed) against the same request to a
// server that has answered dictations before.
#include "BenchSmoke.h"
#include "core/AccountToken.h"
#include "dictation/AudioArchive.h"
#include "dictation/pipeline/HistoryDictationRecords.h"
#include "BuildPaths.h"
#include "core/Injector.h"
#include "core/SettingsKeys.h"
#include "dictation/AudioRecorder.h"
#include "dictation/pipeline/DictationPipeline.h"
#include "dictation/pipeline/PipelineHost.h"
#include "engines/EngineEnvironment.h"
#include "engines/WhisperServer.h"
#include "NullPipelineHost.h"
#include "platform/AudioCapture.h"
#include "platform/AudioTools.h"
#include "platform/Clock.h"
#include "platform/Facility.h"
#include "platform/linux/LinuxFacilities.h"
#include "platform/SyntheticTyper.h"
#include "platform/UserDefaults.h"
#include "support/InstalledLearningDesktop.h"
#include "support/PulseServer.h"
#include "support/TinyModels.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

namespace {

// The program's own environment (resources, bundled model), with the speech server on a port free now.
class BenchEngineEnvironment final : public EngineEnvironment {
public:
    BenchEngineEnvironment(UserDefaults& defaults, int port)
        : EngineEnvironment(defaults)
        , m_port(port)
    {
    }
    int whisperServerPort() const override { return m_port; }

private:
    int m_port;
};

int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A 5 s clip as the recorder leaves it: 48 kHz stereo 16-bit, a tone the tiny model answers anyway.
bool writeClip(const QString& path)
{
    constexpr int rate = 48000;
    constexpr int channels = 2;
    constexpr int frames = rate * 5;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    const quint32 bytes = frames * channels * 2;
    out.writeRawData("RIFF", 4);
    out << quint32(36 + bytes);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(channels) << quint32(rate) << quint32(rate * channels * 2)
        << quint16(channels * 2) << quint16(16);
    out.writeRawData("data", 4);
    out << bytes;
    for (int i = 0; i < frames; ++i) {
        const auto sample = qint16(8000 * std::sin(2 * M_PI * 220.0 * i / rate));
        out << sample << sample;
    }
    return out.status() == QDataStream::Ok;
}

// The peers the benchmark starts and stops: a private display, the resources with the real server and
// the tiny model.
struct RealSpeech {
    QTemporaryDir folder;
    QProcess display;
    QProcess terminal; // the window the dictations are typed into
    QString clip;
    QString error;
    std::unique_ptr<PulseServer> pulse;
    QString tone;
    std::shared_ptr<AudioCapture> capture;
    // The engines' environment every call of the benchmark runs in.
    std::shared_ptr<const EngineEnvironment> engines;

    bool start()
    {
        if (const QString missing = missingRealServers(); !missing.isEmpty())
            return fail(missing);
        const QString resources = folder.filePath(QStringLiteral("resources"));
        QDir().mkpath(resources + QStringLiteral("/bin"));
        QFile::link(realServerBin() + QStringLiteral("/whisper-server"), resources + QStringLiteral("/bin/whisper-server"));
        if (!writeTinySpeechModel(resources + QStringLiteral("/ggml-model.bin"), &error))
            return false;
        qputenv("QUENVALE_RESOURCES", resources.toUtf8());
        clip = folder.filePath(QStringLiteral("clip-template.wav"));
        if (!writeClip(clip))
            return fail(QStringLiteral("the clip could not be written"));
        pulse = std::make_unique<PulseServer>();
        if (!pulse->isRunning())
            return fail(QStringLiteral("the sound server does not start: ") + pulse->error());
        tone = folder.filePath(QStringLiteral("tone.wav"));
        if (!pulse->makeTone(tone, 7, 0.5))
            return fail(QStringLiteral("the tone could not be written (ffmpeg)"));
        QString why;
        capture = LinuxFacilities::makePulseAudioCapture(pulse->address(), &why);
        if (!capture)
            return fail(QStringLiteral("no capture on the private sound server: ") + why);

        display.start(QStringLiteral("Xvfb"), { QStringLiteral("-displayfd"), QStringLiteral("1"),
            QStringLiteral("-nolisten"), QStringLiteral("tcp") });
        if (!display.waitForStarted(5000))
            return fail(QStringLiteral("Xvfb does not start"));
        QDeadlineTimer deadline(10000);
        QByteArray number;
        while (!number.contains('\n') && !deadline.hasExpired()) {
            display.waitForReadyRead(200);
            number += display.readAllStandardOutput();
        }
        if (!number.contains('\n'))
            return fail(QStringLiteral("Xvfb named no display"));
        auto typer = LinuxFacilities::makeX11SyntheticTyper(QStringLiteral(":") + QString::fromLatin1(number.trimmed()), &why);
        if (!typer)
            return fail(why);
        Facility<SyntheticTyper>::install(typer);
        // The text goes into a real terminal: keys typed to no window cost nothing and prove nothing. Without a
        // window manager nothing gives it the keyboard: it is given the focus, as a click would.
        const QString displayName = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
        QProcessEnvironment onDisplay = QProcessEnvironment::systemEnvironment();
        onDisplay.insert(QStringLiteral("DISPLAY"), displayName);
        terminal.setProcessEnvironment(onDisplay);
        terminal.start(QStringLiteral("xterm"),
            { QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
                QStringLiteral("stty raw -echo; exec cat > /dev/null") });
        if (!terminal.waitForStarted(5000))
            return fail(QStringLiteral("xterm does not start"));
        const auto xdotool = [&](const QStringList& arguments) -> std::optional<QString> {
            QProcess run;
            run.setProcessEnvironment(onDisplay);
            run.start(QStringLiteral("xdotool"), arguments);
            if (!run.waitForFinished(60000) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0)
                return std::nullopt;
            return QString::fromUtf8(run.readAllStandardOutput());
        };
        const QString window
            = xdotool({ QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                          QStringLiteral("--pid"), QString::number(terminal.processId()) })
                  .value_or(QString())
                  .section(u'\n', 0, 0);
        if (window.isEmpty() || !xdotool({ QStringLiteral("windowfocus"), QStringLiteral("--sync"), window }))
            return fail(QStringLiteral("the terminal did not take the focus (window '%1')").arg(window));
        Facility<AudioTools>::install(LinuxFacilities::makeLinuxAudioTools());
        engines = std::make_shared<BenchEngineEnvironment>(UserDefaults::standard(), freePort());
        writeSetting(SettingsKeys::language, QStringLiteral("it"));
        // No cleanup model: the text goes from the server to the typing.
        writeSetting(SettingsKeys::cleanupLevel, QStringLiteral("none"));
        WhisperServer::start(engines);
        if (!WhisperServer::waitUntilReady(*engines, std::chrono::seconds(90)))
            return fail(QStringLiteral("whisper-server did not become ready"));
        return true;
    }
    void stop()
    {
        WhisperServer::stop();
        capture.reset();
        pulse.reset();
        terminal.kill();
        terminal.waitForFinished(5000);
        display.terminate();
        if (!display.waitForFinished(5000))
            display.kill();
    }
    bool fail(const QString& why)
    {
        error = why.isEmpty() ? QStringLiteral("a peer did not start") : why;
        return false;
    }
};

// Started by main around the run, so the server and the display stop when the benchmarks end.
RealSpeech* speech = nullptr;

// The pipeline of the program with the phases timed, and the program's own share per dictation. prepare()
// runs untimed before each dictation; release() is the key's release and gives the clip.
void measureRelease(benchmark::State& state, AudioRecorder& recorder, const std::function<bool()>& prepare,
    const std::function<QString()>& release)
{
    if (!speech->error.isEmpty()) {
        state.SkipWithError(speech->error.toUtf8().constData());
        return;
    }
    // The display's typer, which the peers' start installed.
    const auto injector = std::make_shared<Injector>(
        Injector::Facilities { nullptr, nullptr, Facility<SyntheticTyper>::get(), nullptr });
    PipelineServices services = PipelineServices::production(recorder,
        HistoryDictationRecords::production(HistoryStores::production(std::make_shared<NullAccountToken>(),
                                                UserDefaults::standard(), Scheduler::main()),
            AudioArchive::ofSignedInAccount(Facility<AudioTools>::get()), installedLearningDesktop()),
        injector, speech->engines);
    double stop = 0;
    double conversion = 0;
    double requestReply = 0;
    double typing = 0;
    double typingPause = 0;
    QElapsedTimer phase;
    // The program's engines with the conversion and the request's reply timed.
    class TimedEngine final : public TranscriptionEngine {
    public:
        TimedEngine(std::shared_ptr<TranscriptionEngine> program, QElapsedTimer& phase, double& conversion,
            double& requestReply)
            : m_program(std::move(program))
            , m_phase(phase)
            , m_conversion(conversion)
            , m_requestReply(requestReply)
        {
        }
        std::optional<QString> convertToWAV(const QString& clip, QString* error) override
        {
            m_phase.start();
            auto wav = m_program->convertToWAV(clip, error);
            m_conversion += m_phase.nsecsElapsed() / 1e6;
            return wav;
        }
        RecognitionResult transcribe(const QString& wav) override
        {
            m_phase.start();
            auto result = m_program->transcribe(wav);
            m_requestReply += m_phase.nsecsElapsed() / 1e6;
            return result;
        }
        bool voiceActivityDetection() const override { return m_program->voiceActivityDetection(); }
        bool needsCleanup(const QString& text, AppContext context) override
        {
            return m_program->needsCleanup(text, context);
        }
        QString clean(const QString& text, AppContext context, StyleCategory category) override
        {
            return m_program->clean(text, context, category);
        }
        StreamedCleanup cleanStreaming(const QString& text, AppContext context, StyleCategory category,
            const std::optional<QString>& target, std::function<void()> onFirstType) override
        {
            return m_program->cleanStreaming(text, context, category, target, std::move(onFirstType));
        }

    private:
        std::shared_ptr<TranscriptionEngine> m_program;
        QElapsedTimer& m_phase;
        double& m_conversion;
        double& m_requestReply;
    };
    services.engine = std::make_shared<TimedEngine>(services.engine, phase, conversion, requestReply);
    QElapsedTimer whole;
    double typedAt = 0; // from the release to the last character typed: what the user waits for
    QString notTyped; // why the typing refused, when it did
    // The typing at the user's pace, timed; no clipboard, no placeholder.
    class TimedDelivery final : public TextDelivery {
    public:
        std::function<std::optional<Injector::Block>(const QString&, bool)> type;
        bool accessibilityTrusted() const override { return true; }
        std::optional<Injector::Block> injectionBlock(const std::optional<QString>&) override { return {}; }
        std::optional<Injector::Block> typeText(const QString& text, const std::optional<QString>&, bool shiftReturn) override
        {
            return type(text, shiftReturn);
        }
        std::optional<quint64> targetWindow() override { return std::nullopt; }
        void setClipboard(const QString&) override {}
        void removePlaceholderSpace(const std::optional<QString>&, const QString&) override {}
    };
    auto delivery = std::make_shared<TimedDelivery>();
    delivery->type = [&](const QString& text, bool shiftReturn) {
        const auto pause = Injector::pauseForTypingSpeed(UserDefaults::standard().stringValue(QStringLiteral("typingSpeed")));
        phase.start();
        auto block = injector->typeUnicode(text, pause, shiftReturn);
        typing += phase.nsecsElapsed() / 1e6;
        if (block)
            notTyped = block->description();
        typingPause += text.size() * (pause.count() / 1000.0);
        typedAt = whole.nsecsElapsed() / 1e6;
        return block;
    };
    services.delivery = delivery;
    // The history, the audio archive (on by default) and the statistics as the user has them; timed apart, as
    // they follow the typing.
    double archive = 0;
    class TimedRecords final : public DictationRecords {
    public:
        TimedRecords(std::shared_ptr<DictationRecords> program, double& archive)
            : m_program(std::move(program))
            , m_archive(archive)
        {
        }
        std::optional<QString> archiveAudio(const QString& wav, const QString& id) override
        {
            QElapsedTimer encode;
            encode.start();
            auto name = m_program->archiveAudio(wav, id);
            m_archive += encode.nsecsElapsed() / 1e6;
            return name;
        }
        void appendHistory(const TranscriptionRecord& record) override { m_program->appendHistory(record); }
        void updateHistory(const TranscriptionRecord& record) override { m_program->updateHistory(record); }
        void pruneArchive() override { m_program->pruneArchive(); }
        void recordLifetimeStats(const TranscriptionRecord& record) override { m_program->recordLifetimeStats(record); }
        bool watchesEdits() const override { return m_program->watchesEdits(); }
        void afterDeliveryWatch(const QString& finalText, const QString& raw, const std::optional<QString>& target,
            const QString& dictationId, bool mayLearn, WatchEnded ended) override
        {
            m_program->afterDeliveryWatch(finalText, raw, target, dictationId, mayLearn, std::move(ended));
        }
        bool syncsSessions() const override { return m_program->syncsSessions(); }
        void enqueueSync(const QString& raw, const QString& finalText, const std::optional<QString>& target,
            const std::optional<QString>& corrected, std::optional<double> editRatio) override
        {
            m_program->enqueueSync(raw, finalText, target, corrected, editRatio);
        }

    private:
        std::shared_ptr<DictationRecords> m_program;
        double& m_archive;
    };
    services.records = std::make_shared<TimedRecords>(services.records, archive);

    NullPipelineHost host;
    DictationPipeline pipeline(&host, &host, services, UserDefaults::standard());
    PipelineRun run;
    run.token = 1;
    run.target = QStringLiteral("org.gnome.TextEditor");
    run.duration = 5;
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const bool prepared = prepare();
        state.ResumeTiming();
        if (!prepared) {
            state.SkipWithError("the dictation could not be prepared (see above)");
            return;
        }
        whole.start();
        typedAt = 0;
        run.releasedAt = QDateTime::currentDateTime();
        run.clip = release();
        stop += whole.nsecsElapsed() / 1e6;
        if (run.clip.isEmpty()) {
            state.SkipWithError("the recorder gave no clip");
            return;
        }
        pipeline.run(run);
        if (typedAt <= 0 || !notTyped.isEmpty()) {
            state.SkipWithError(("nothing was typed: " + notTyped).toUtf8().constData());
            return;
        }
        total += typedAt;
        state.PauseTiming();
        pipeline.waitForRecording(); // the next dictation starts once this one is recorded, as the user's would
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["stop"] = stop / n;
    state.counters["conversion"] = conversion / n;
    state.counters["request_reply"] = requestReply / n;
    state.counters["typing"] = typing / n;
    state.counters["typing_pause"] = typingPause / n;
    state.counters["archive"] = archive / n; // after the typing: not in own
    // From the release to the last character typed, less the recognizer's reply and the typing speed's pauses.
    state.counters["own"] = (total - requestReply - typingPause) / n;
}

// As a dictation goes: 5 s recorded from the private sound server while a tone plays into its microphone,
// the WAV made while recording.
void releaseToTypedText(benchmark::State& state)
{
    AudioRecorder recorder(speech->capture, Facility<AudioTools>::get());
    std::unique_ptr<ChildProcess> player;
    const auto prepare = [&] {
        player = speech->pulse->play(speech->tone);
        if (!player || !speech->pulse->waitUntilPlaying(*player)) {
            std::fprintf(stderr, "the tone does not play on the private sound server\n");
            return false;
        }
        if (const auto failed = recorder.startRecording()) {
            std::fprintf(stderr, "the recorder does not start: %s\n", qPrintable(failed->description));
            return false;
        }
        QElapsedTimer held;
        held.start();
        while (held.elapsed() < 5000) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
        return true;
    };
    const auto release = [&] {
        const AudioRecorder::StopOutcome outcome = recorder.stopRecording();
        return outcome.kind == AudioRecorder::StopOutcome::Kind::ok ? outcome.url : QString();
    };
    measureRelease(state, recorder, prepare, release);
}
BENCHMARK(releaseToTypedText)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(10));

// The fall-back: a 48 kHz stereo clip that was not converted while recording, converted whole after the release.
void releaseToTypedTextConvertedWhole(benchmark::State& state)
{
    AudioRecorder recorder(Facility<AudioCapture>::get(), Facility<AudioTools>::get());
    const QString clip = speech->folder.filePath(QStringLiteral("clip.wav"));
    const auto prepare = [&] {
        QFile::remove(clip);
        return QFile::copy(speech->clip, clip);
    };
    measureRelease(state, recorder, prepare, [&] { return clip; });
}
BENCHMARK(releaseToTypedTextConvertedWhole)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(10));

// The 16 kHz WAV of the clip template, as the pipeline hands it to the recognizer.
QByteArray convertedClip()
{
    const QString wav = speech->folder.filePath(QStringLiteral("converted.wav"));
    if (!QFile::exists(wav) && !Facility<AudioTools>::get()->convertToWav16kMono(speech->clip, wav).ok)
        return {};
    QFile file(wav);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void firstRequestAfterStart(benchmark::State& state)
{
    if (!speech->error.isEmpty()) {
        state.SkipWithError(speech->error.toUtf8().constData());
        return;
    }
    const QByteArray clip = convertedClip();
    double warmUp = 0;
    for (auto _ : state) {
        state.PauseTiming();
        WhisperServer::stop();
        WhisperServer::start(speech->engines);
        if (!WhisperServer::waitUntilReady(*speech->engines, std::chrono::seconds(90))) {
            state.SkipWithError("whisper-server did not become ready");
            return;
        }
        // The user's first dictation comes seconds after the start: the server has warmed up by then.
        QElapsedTimer warming;
        warming.start();
        WhisperServer::waitForWarmUp(std::chrono::seconds(90));
        warmUp += warming.nsecsElapsed() / 1e6;
        state.ResumeTiming();
        if (!transcribeLocal(speech->engines, clip, false).ok()) {
            state.SkipWithError("the first request failed");
            return;
        }
    }
    state.counters["warm_up"] = warmUp / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}
BENCHMARK(firstRequestAfterStart)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(5))->UseRealTime();

void laterRequests(benchmark::State& state)
{
    if (!speech->error.isEmpty()) {
        state.SkipWithError(speech->error.toUtf8().constData());
        return;
    }
    const QByteArray clip = convertedClip();
    if (!transcribeLocal(speech->engines, clip, false).ok()) {
        state.SkipWithError("the server does not answer");
        return;
    }
    for (auto _ : state) {
        if (!transcribeLocal(speech->engines, clip, false).ok()) {
            state.SkipWithError("a request failed");
            return;
        }
    }
}
BENCHMARK(laterRequests)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(5))->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Never the user's own settings, history or log.
    QTemporaryDir home;
    for (const char* name : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME" })
        qputenv(name, QDir(home.path()).filePath(QString::fromLatin1(name)).toUtf8());
    qputenv("QV_SOURCE_DIR", QV_SOURCE_DIR);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RealSpeech peers;
    peers.start();
    speech = &peers;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    peers.stop();
    return 0;
}
