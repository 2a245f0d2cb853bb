/*
 * Captures one dictation at a time: a start takes the kept stream or opens a new one, and the
 * stream's callback then feeds Shared, which writes the clip and gathers loudness statistics. A
 * stop drains the stream, judges the clip by its duration and peak, and either hands its path to
 * the caller or deletes it. The path then goes to convertToWAV, which reuses the WAV made during
 * the capture if there is one. Shared has one lock for the writer and another for the statistics;
 * the kept stream and the set of finished WAVs have their own.
 */
#include "dictation/AudioRecorder.h"

#include "core/DictationSettings.h"
#include "core/Localization.h"
#include "platform/AppPaths.h"
#include "platform/AudioTools.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/MainThread.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMetaMethod>
#include <QUuid>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

// The recorder owns this through a shared_ptr while the stream's callback holds only a weak_ptr. A
// late buffer therefore keeps it alive for the length of one call, or finds nothing and does
// nothing.
struct AudioRecorder::Shared {
    std::mutex fileLock;
    std::unique_ptr<AudioClipWriter> file;
    mutable std::mutex statsLock;
    double capturedSeconds = 0;
    bool maxDurationFired = false;
    MicMeter meter;
    float peakRMS = 0;
    QList<float> rmsValues;
    AudioRecorder* owner = nullptr; // main thread only: the audio thread reaches it through the main-thread hop

    void handleBuffer(
        const std::shared_ptr<Shared>& self, const float* samples, qsizetype frames, const AudioFormat& format)
    {
        {
            // The writer is null outside a capture, so a buffer that arrives after teardown is not
            // written. The lock also keeps teardown from closing the file in the middle of a
            // write.
            std::lock_guard lock(fileLock);
            if (file)
                (void)file->write(samples, frames); // a lost buffer still leaves a usable clip
        }
        if (frames <= 0)
            return;
        const float rms = MicMeter::rms(samples, frames, format.channels);
        // Captured time is counted from the audio itself, not the clock: 480 frames at 48000 Hz
        // add 0.01 s. The lower bound of 1 avoids a division by zero.
        const double seconds = double(frames) / std::max(format.sampleRate, 1);
        bool fire = false;
        {
            std::lock_guard lock(statsLock);
            peakRMS = std::max(peakRMS, rms);
            rmsValues.append(rms);
            meter.update(rms, seconds);
            capturedSeconds += seconds;
            // The flag latches, so later buffers of the same capture do not fire again; teardown
            // clears it for the next one. Nothing is stopped here: the capture goes on until a
            // listener of the signal ends it.
            if (!maxDurationFired && capturedSeconds >= maximumCaptureSeconds) {
                maxDurationFired = true;
                fire = true;
            }
        }
        if (fire) {
            qv::log(QString::asprintf("registrazione oltre il tetto (%.0fs): auto-finalizzo", maximumCaptureSeconds));
            std::weak_ptr<Shared> weak = self;
            // The owner is read only inside the hop, on the main thread, where the destructor
            // clears it. Reading it here would race with that.
            onMain([weak] {
                if (const auto s = weak.lock(); s && s->owner)
                    Q_EMIT s->owner->maxDurationReached();
            });
        }
    }
};

namespace {
// What the user reads when no microphone can be opened, in the interface language; the sound server's own
// words go to the log.
AudioRecorder::Error noMicrophone()
{
    return { 1, translate(QStringLiteral("Nessun microfono utilizzabile"), QStringLiteral("No usable microphone")) };
}
} // namespace

AudioRecorder::AudioRecorder(std::shared_ptr<AudioCapture> capture, std::shared_ptr<AudioTools> tools, Clock* clock)
    : m_clock(clock ? *clock : Clock::system())
    , m_capture(std::move(capture))
    , m_tools(std::move(tools))
    , m_shared(std::make_shared<Shared>())
{
    m_shared->owner = this;
}

AudioRecorder::~AudioRecorder()
{
    m_shared->owner = nullptr; // a hop still queued finds no recorder
    teardown();
    std::lock_guard lock(m_warmLock);
    m_warm.reset();
}

void AudioRecorder::warmUpEngine()
{
    {
        std::lock_guard lock(m_warmLock);
        if (m_warm)
            return;
    }
    QString error;
    auto stream = m_capture->openStream(QString(), &error);
    if (!stream || !stream->format().isUsable())
        return;
    auto warm = std::make_unique<WarmEngine>();
    warm->format = stream->format();
    warm->stream = std::move(stream);
    warm->device = m_capture->defaultSourceName();
    // The lock is not held while the stream opens, so two threads can both get this far. The first
    // one to store wins and the other's stream is dropped.
    std::lock_guard lock(m_warmLock);
    if (!m_warm)
        m_warm = std::move(warm);
}

bool AudioRecorder::hasWarmEngine() const
{
    std::lock_guard lock(m_warmLock);
    return m_warm != nullptr;
}

// Empties the slot in every case, so a kept stream is used at most once. When the default source
// has another name than at warm-up, the stream is destroyed here and the caller opens a new one.
std::unique_ptr<AudioStream> AudioRecorder::takeWarmEngine()
{
    std::unique_ptr<WarmEngine> warm;
    {
        std::lock_guard lock(m_warmLock);
        warm = std::move(m_warm);
    }
    if (!warm)
        return nullptr;
    const auto device = m_capture->defaultSourceName();
    if (device != warm->device)
        return nullptr; // the default input changed since the warm-up: a stream for the new one
    return std::move(warm->stream);
}

void AudioRecorder::diag(const char* step, qint64 sinceStartNs) const
{
    if (DictationSettings::debugMode())
        qv::log(QString::asprintf("DIAG startEngine %s +%.3fs", step, double(sinceStartNs) / 1e9));
}

std::optional<AudioRecorder::Error> AudioRecorder::startRecording()
{
    QElapsedTimer t0;
    t0.start();
    teardown();
    diag("stopEngineOnly", t0.nsecsElapsed());
    // A path is still held only if the previous capture was never stopped, since stopRecording
    // moves it out. That abandoned clip is deleted; a clip already handed over is not touched.
    if (m_currentURL) {
        removeClip(*m_currentURL);
        m_currentURL.reset();
    }
    const QString folder = temporaryClipsDirectory();
    if (folder.isEmpty())
        return noMicrophone();
    // The "quenvale-" prefix and the suffix are what purgeTempRecordings looks for, so a change
    // here must be made there too.
    const QString url = folder + QStringLiteral("/quenvale-") + QUuid::createUuid().toString(QUuid::WithoutBraces)
        + QStringLiteral(".caf");

    std::unique_ptr<AudioStream> stream = takeWarmEngine();
    const bool usedWarm = stream != nullptr;
    if (stream) {
        diag("motore caldo", t0.nsecsElapsed());
    } else {
        QString error;
        stream = m_capture->openStream(QString(), &error);
        diag("inputNode", t0.nsecsElapsed());
        if (!stream) {
            qv::log(QStringLiteral("audio: microfono non disponibile (%1)").arg(error));
            return noMicrophone();
        }
        diag("outputFormat", t0.nsecsElapsed());
    }
    const AudioFormat format = stream->format();
    if (!format.isUsable())
        return noMicrophone();

    QString error;
    // The 16 kHz WAV is made while recording, so that the release costs no conversion.
    auto writer = m_tools->createClipWriter(url, format, wavPathFor(url), &error);
    if (!writer)
        return Error { 1, error };
    {
        // The writer is put in place before the stream starts, so that the very first buffer has a
        // file to go to.
        std::lock_guard lock(m_shared->fileLock);
        m_shared->file = std::move(writer);
    }
    std::weak_ptr<Shared> weak = m_shared;
    diag("tap installato", t0.nsecsElapsed());
    const auto handler = [weak](const float* samples, qsizetype frames, const AudioFormat& f) {
        if (const auto shared = weak.lock())
            shared->handleBuffer(shared, samples, frames, f);
    };
    bool started = stream->start(handler, &error);
    if (!started && usedWarm) {
        // The kept stream went stale (its device left meanwhile): one fresh try on the current default.
        auto fresh = m_capture->openStream(QString(), &error);
        // The writer was created for the first stream's format, so a replacement is accepted only
        // when its format is equal. Otherwise its samples would land in a clip described with the
        // wrong rate or channels.
        if (fresh && fresh->format() == format) {
            stream = std::move(fresh);
            started = stream->start(handler, &error);
        }
    }
    if (!started) {
        std::lock_guard lock(m_shared->fileLock);
        m_shared->file.reset();
        QFile::remove(url);
        qv::log(QStringLiteral("audio: the microphone did not start (%1)").arg(error));
        return noMicrophone();
    }
    diag("engine.start", t0.nsecsElapsed());
    // The members are set only once the stream runs, so after a failed start isRecording() is
    // false and a stop reports notRecording.
    m_stream = std::move(stream);
    m_currentURL = url;
    m_startTime = m_clock.now();
    return std::nullopt;
}

// Can be called in any state: a missing stream or writer is skipped. The stream stops before the
// file closes, so the last buffers still reach the clip. The statistics are wiped at the end, so
// whoever needs them must copy them first, as stopRecording does.
void AudioRecorder::teardown()
{
    if (m_stream) {
        m_stream->stop();
        m_stream.reset();
    }
    {
        std::lock_guard lock(m_shared->fileLock);
        if (m_shared->file)
            m_shared->file->close();
        m_shared->file.reset();
    }
    m_startTime.reset();
    std::lock_guard lock(m_shared->statsLock);
    // Only the level is zeroed, so whatever else the meter holds carries over to the next capture;
    // configurationChanged replaces the whole meter.
    m_shared->meter.level = 0;
    m_shared->peakRMS = 0;
    m_shared->rmsValues.clear();
    m_shared->capturedSeconds = 0;
    m_shared->maxDurationFired = false;
}

AudioRecorder::StopOutcome AudioRecorder::stopRecording()
{
    // Taken before teardown, which clears the start time. This is clock time since the start, not
    // the captured seconds that the maximum is measured with.
    const double duration = m_startTime ? double(m_startTime->msecsTo(m_clock.now())) / 1000.0 : 0.0;
    const std::optional<QString> url = std::exchange(m_currentURL, std::nullopt);
    // The stream is stopped first, so the audio still buffered reaches the statistics and the clip.
    if (m_stream) {
        m_stream->stop();
        m_stream.reset();
    }
    QList<float> values;
    {
        std::lock_guard lock(m_shared->statsLock);
        values = m_shared->rmsValues;
    }
    const ClipStats stats = clipStats(values);
    teardown();
    if (DictationSettings::debugMode())
        qv::log(QString::asprintf(
            "audio stats: durata %.2fs, peakRMS %.4f, fondo %.4f", duration, stats.peak, stats.floor));
    // Without a path there was no capture, and the default outcome is notRecording.
    if (!url)
        return {};
    // Length is judged before loudness: a silent clip of 0.2 s is reported as tooShort, not
    // noSignal.
    if (duration < minimumClipSeconds) {
        removeClip(*url);
        qv::log(QString::asprintf("clip troppo breve scartata (%.2fs < %.2fs)", duration, minimumClipSeconds));
        return { StopOutcome::Kind::tooShort, {}, duration, 0 };
    }
    // The peak is the loudest buffer's RMS. With a floor of 0.002, a peak of 0.0015 is discarded
    // and one of exactly 0.002 is kept. A capture that received no buffers has a peak of 0.
    if (stats.peak >= DictationSettings::silenceAbsoluteFloor()) {
        // Looked for only after teardown has closed the writer. The mark tells convertToWAV that
        // this WAV comes from the capture and needs no conversion.
        if (QFileInfo::exists(wavPathFor(*url))) { // made whole while recording
            std::lock_guard lock(m_liveWavLock);
            m_liveWavClips.insert(*url);
        }
        return { StopOutcome::Kind::ok, *url, 0, 0 };
    }
    qv::log(QString::asprintf("clip senza segnale scartata (peakRMS %.4f)", stats.peak));
    removeClip(*url);
    return { StopOutcome::Kind::noSignal, {}, 0, stats.peak };
}

// Affects the kept stream only: a capture in progress goes on with its own. The next start opens a
// new stream unless warmUpEngine has run again.
void AudioRecorder::configurationChanged()
{
    std::unique_ptr<WarmEngine> warm;
    {
        std::lock_guard lock(m_warmLock);
        warm = std::move(m_warm);
    }
    warm.reset(); // stopped outside the lock
    std::lock_guard lock(m_shared->statsLock);
    m_shared->meter = MicMeter {};
}

SlotInventory AudioRecorder::slotInventory() const
{
    return SlotInventory("AudioRecorder")
        .slot("maxDurationReached", isSignalConnected(QMetaMethod::fromSignal(&AudioRecorder::maxDurationReached)));
}

QString AudioRecorder::wavPathFor(const QString& clipPath)
{
    // Only the last suffix is replaced, so "a.b.caf" gives "a.b.wav" in the same folder.
    const QFileInfo info(clipPath);
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".wav");
}

void AudioRecorder::removeClip(const QString& clipPath)
{
    QFile::remove(clipPath);
    QFile::remove(wavPathFor(clipPath));
}

std::optional<QString> AudioRecorder::convertToWAV(const QString& clipPath, Error* error)
{
    const QString out = wavPathFor(clipPath);
    bool madeWhileRecording = false;
    {
        std::lock_guard lock(m_liveWavLock);
        // Erasing consumes the mark, so a second call for the same clip converts it again. The
        // same happens when the marked WAV has since disappeared.
        madeWhileRecording = m_liveWavClips.erase(clipPath) > 0;
    }
    if (madeWhileRecording && QFileInfo::exists(out))
        return out;
    const auto result = m_tools->convertToWav16kMono(clipPath, out);
    if (result.ok)
        return out;
    // A failed conversion may leave a partial file, which must not be taken for a finished WAV.
    QFile::remove(out);
    if (error)
        *error = Error { 2, QStringLiteral("conversione audio fallita: ") + result.message };
    return std::nullopt;
}

float AudioRecorder::meterLevel() const
{
    std::lock_guard lock(m_shared->statsLock);
    return m_shared->meter.level;
}

AudioRecorder::ClipStats AudioRecorder::clipStats(QList<float> values)
{
    if (values.isEmpty())
        return {};
    std::sort(values.begin(), values.end());
    // The floor is the value one fifth of the way up the sorted list: with 10 values it is index
    // 2, the third smallest, and with a single value it equals the peak.
    const qsizetype index = std::min(values.size() - 1, qsizetype(double(values.size()) * 0.2));
    return { values.last(), values.at(index) };
}

QString AudioRecorder::temporaryClipsDirectory()
{
    const QString path = temporaryDirectory() + QStringLiteral("/quenvale-") + QString::number(::getuid());
    const QByteArray native = QFile::encodeName(path);
    // An existing folder is the normal case after the first run, so EEXIST passes and the checks
    // below decide whether it can be used.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat st { };
    // lstat looks at the path itself, so a symbolic link is seen as a link and refused; stat would
    // follow it and report the target.
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return {};
    // A folder found with wider access, such as 0755, is narrowed to 0700 before use.
    if ((st.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return {};
    return path;
}

int AudioRecorder::purgeTempRecordings(double ageSeconds, const QDateTime& now)
{
    const QString folder = temporaryClipsDirectory();
    if (folder.isEmpty())
        return 0;
    const QDateTime limit = now.addMSecs(qint64(-ageSeconds * 1000));
    int removed = 0;
    const auto entries = QDir(folder).entryInfoList({ QStringLiteral("quenvale-*") }, QDir::Files);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        if (!name.endsWith(QStringLiteral(".caf")) && !name.endsWith(QStringLiteral(".wav"))
            && !name.endsWith(QStringLiteral(".wav.part"))) // a WAV a crash left half made
            continue;
        const QDateTime modified = entry.lastModified();
        // A file whose time cannot be read counts as old. One modified exactly at the limit stays,
        // and only successful removals are counted.
        if ((!modified.isValid() || modified < limit) && QFile::remove(entry.filePath()))
            ++removed;
    }
    if (removed > 0)
        qv::log(QStringLiteral("pulizia tmp: %1 residui quenvale-* rimossi").arg(removed));
    return removed;
}
