#include "platform/AudioTools.h"

#include "platform/AtomicFile.h"
#include "platform/FileOpening.h"
#include "platform/ChildProcess.h"
#include "platform/Log.h"
#include "platform/SpeechResampler.h"
#include "platform/linux/LinuxFacilities.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <samplerate.h>
#include <sndfile.h>

#include <mutex>
#include <optional>
#include <vector>

namespace {
using namespace std::chrono_literals;

struct SndFileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};
using SndFilePtr = std::unique_ptr<SNDFILE, SndFileCloser>;

struct ResamplerDeleter {
    void operator()(SRC_STATE* s) const { src_delete(s); }
};

using ResamplerPtr = std::unique_ptr<SRC_STATE, ResamplerDeleter>;

// Makes the 16 kHz mono 16-bit WAV a block at a time: mix-down to mono, the speech resampler (for rates it does not
// take, the sinc converter of medium quality), clipping to 16 bits. The file appears at its path only when finish()
// succeeded.
class Wav16kMonoWriter final {
public:
    // Null with the reason when the converter or the file cannot be made.
    static std::unique_ptr<Wav16kMonoWriter> open(
        const QString& destination, int sampleRate, int channels, QString* error)
    {
        auto w = std::unique_ptr<Wav16kMonoWriter>(new Wav16kMonoWriter(destination, sampleRate, channels));
        w->m_fast = SpeechResampler::to16k(sampleRate);
        if (sampleRate != 16000 && !w->m_fast) {
            int status = 0;
            w->m_resampler.reset(src_new(SRC_SINC_MEDIUM_QUALITY, 1, &status));
            if (!w->m_resampler) {
                *error = QString::fromUtf8(src_strerror(status));
                return nullptr;
            }
        }
        SF_INFO info {};
        info.samplerate = 16000;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        w->m_file.reset(sf_open(QFile::encodeName(w->m_partial).constData(), SFM_WRITE, &info));
        if (!w->m_file) {
            *error = QStringLiteral("file non scrivibile: ") + QString::fromUtf8(sf_strerror(nullptr));
            return nullptr;
        }
        sf_command(w->m_file.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
        return w;
    }
    ~Wav16kMonoWriter()
    {
        if (m_file) { // never finished: no half file stays behind
            m_file.reset();
            QFile::remove(m_partial);
        }
    }

    // Interleaved frames of the source format; false (and the file is dropped) when they could not be written.
    bool push(const float* samples, qsizetype frames)
    {
        if (!m_file)
            return false;
        m_mono.resize(size_t(frames));
        for (qsizetype f = 0; f < frames; ++f) {
            float sum = 0;
            for (int c = 0; c < m_channels; ++c)
                sum += samples[size_t(f * m_channels + c)];
            m_mono[size_t(f)] = sum / float(m_channels);
        }
        return convert(false);
    }

    // Flushes the converter and puts the file in place; the failure's text, else empty.
    QString finish()
    {
        if (!m_file)
            return m_error.isEmpty() ? QStringLiteral("scrittura incompleta") : m_error;
        m_mono.clear();
        if (!convert(true))
            return m_error;
        m_file.reset();
        QFile::remove(m_destination);
        if (FileError error; !renameFile(m_partial, m_destination, error)) {
            QFile::remove(m_partial);
            return QStringLiteral("file non scrivibile: ") + m_destination;
        }
        return {};
    }

private:
    Wav16kMonoWriter(const QString& destination, int sampleRate, int channels)
        : m_destination(destination)
        , m_partial(destination + QStringLiteral(".part"))
        , m_ratio(16000.0 / sampleRate)
        , m_channels(channels)
    {
    }

    bool convert(bool endOfInput)
    {
        const float* out = m_mono.data();
        sf_count_t count = sf_count_t(m_mono.size());
        if (m_fast) {
            m_out.clear();
            if (endOfInput)
                m_fast->finish(m_out);
            else
                m_fast->push(m_mono.data(), qsizetype(m_mono.size()), m_out);
            return write(m_out.data(), sf_count_t(m_out.size()));
        }
        if (m_resampler) {
            m_out.resize(size_t(double(m_mono.size()) * m_ratio) + 64);
            static const float nothing = 0; // the converter wants an input pointer even for no input
            SRC_DATA data {};
            data.data_in = m_mono.empty() ? &nothing : m_mono.data();
            data.input_frames = long(m_mono.size());
            data.data_out = m_out.data();
            data.output_frames = long(m_out.size());
            data.src_ratio = m_ratio;
            data.end_of_input = endOfInput ? 1 : 0;
            count = 0;
            // The converter keeps what it cannot emit yet; at the end it is drained in as many rounds as it takes.
            for (;;) {
                if (const int status = src_process(m_resampler.get(), &data); status != 0)
                    return fail(QString::fromUtf8(src_strerror(status)));
                if (!write(m_out.data(), data.output_frames_gen))
                    return false;
                data.data_in += data.input_frames_used;
                data.input_frames -= data.input_frames_used;
                if (data.input_frames == 0 && (!endOfInput || data.output_frames_gen == 0))
                    break;
            }
            return true;
        }
        return write(out, count);
    }
    bool write(const float* samples, sf_count_t count)
    {
        if (count > 0 && sf_writef_float(m_file.get(), samples, count) != count)
            return fail(QStringLiteral("scrittura incompleta"));
        return true;
    }
    bool fail(const QString& why)
    {
        m_error = why;
        m_file.reset();
        QFile::remove(m_partial);
        return false;
    }

    QString m_destination;
    QString m_partial;
    double m_ratio;
    int m_channels;
    std::unique_ptr<SpeechResampler> m_fast; // the usual rates; the general converter for the others
    ResamplerPtr m_resampler;
    SndFilePtr m_file;
    std::vector<float> m_mono;
    std::vector<float> m_out;
    QString m_error;
};

// The clip as it arrives and, when asked, its 16 kHz WAV at the same time: the WAV is put in place
// at close() only when every block reached it, so that a missing WAV means "convert the clip".
class SndClipWriter final : public AudioClipWriter {
public:
    SndClipWriter(SndFilePtr file, std::unique_ptr<Wav16kMonoWriter> wav)
        : m_file(std::move(file))
        , m_wav(std::move(wav))
    {
    }
    bool write(const float* samples, qsizetype frames) override
    {
        if (m_wav && !m_wav->push(samples, frames))
            m_wav.reset();
        return m_file && sf_writef_float(m_file.get(), samples, sf_count_t(frames)) == sf_count_t(frames);
    }
    void close() override
    {
        m_file.reset();
        if (m_wav)
            (void)m_wav->finish();
        m_wav.reset();
    }

private:
    SndFilePtr m_file;
    std::unique_ptr<Wav16kMonoWriter> m_wav;
};

AudioTools::Result failure(const QString& message)
{
    return { false, message };
}

QString ffmpegError(const CommandResult& r)
{
    if (!r.started)
        return QStringLiteral("ffmpeg non trovato");
    if (r.timedOut)
        return QStringLiteral("ffmpeg non ha finito in tempo");
    // The last lines of its output say why.
    const QList<QByteArray> lines = r.standardError.trimmed().split('\n');
    return QString::fromUtf8(lines.isEmpty() ? QByteArray() : lines.last());
}

// libsndfile and libsamplerate in the process; ffmpeg and ffprobe as child processes for AAC.
// A dictation's clip is encoded for the cloud upload and, once typed, again for the archive: the second encode of
// the same bytes at the same rate takes the result of the first instead of running ffmpeg again.
class LastEncode {
public:
    std::optional<QByteArray> find(const QByteArray& source, int bitsPerSecond)
    {
        std::lock_guard lock(m_mutex);
        if (m_bitsPerSecond != bitsPerSecond || m_sourceHash.isEmpty() || m_sourceHash != hash(source))
            return std::nullopt;
        return m_encoded;
    }
    void keep(const QByteArray& source, int bitsPerSecond, const QByteArray& encoded)
    {
        std::lock_guard lock(m_mutex);
        m_sourceHash = hash(source);
        m_bitsPerSecond = bitsPerSecond;
        m_encoded = encoded;
    }

private:
    static QByteArray hash(const QByteArray& bytes)
    {
        return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    }
    std::mutex m_mutex;
    QByteArray m_sourceHash;
    int m_bitsPerSecond = 0;
    QByteArray m_encoded;
};

// Clips longer than this (about ten minutes of 16 kHz speech) are encoded each time rather than kept in memory.
constexpr qint64 kReusableSourceBytes = 20 * 1024 * 1024;

class LinuxAudioTools final : public AudioTools {
public:
    bool isAvailable() const override { return true; }
    QString unavailableReason() const override { return {}; }

    std::unique_ptr<AudioClipWriter> createClipWriter(
        const QString& path, const AudioFormat& format, const QString& wavPath, QString* error) override
    {
        SF_INFO info {};
        info.samplerate = format.sampleRate;
        info.channels = format.channels;
        info.format = SF_FORMAT_CAF | SF_FORMAT_FLOAT;
        SndFilePtr file(sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info));
        if (!file) {
            if (error)
                *error = QStringLiteral("file audio non creabile: ") + QString::fromUtf8(sf_strerror(nullptr));
            return nullptr;
        }
        std::unique_ptr<Wav16kMonoWriter> wav;
        if (!wavPath.isEmpty()) {
            QString why;
            wav = Wav16kMonoWriter::open(wavPath, format.sampleRate, format.channels, &why);
            if (!wav) // the clip is still recorded; it is converted whole afterwards
                qv::log(QStringLiteral("audio: conversione durante la registrazione impossibile (%1)").arg(why));
        }
        return std::make_unique<SndClipWriter>(std::move(file), std::move(wav));
    }

    Result convertToWav16kMono(const QString& source, const QString& destination) override
    {
        SF_INFO in {};
        SndFilePtr input(sf_open(QFile::encodeName(source).constData(), SFM_READ, &in));
        if (!input)
            return failure(QStringLiteral("file non leggibile: ") + QString::fromUtf8(sf_strerror(nullptr)));
        if (in.channels < 1 || in.samplerate < 1)
            return failure(QStringLiteral("formato non valido"));
        QString error;
        auto wav = Wav16kMonoWriter::open(destination, in.samplerate, in.channels, &error);
        if (!wav)
            return failure(error);
        std::vector<float> block(size_t(16384 * in.channels));
        for (;;) {
            const sf_count_t got = sf_readf_float(input.get(), block.data(), 16384);
            if (got <= 0)
                break;
            if (!wav->push(block.data(), qsizetype(got)))
                return failure(wav->finish());
        }
        error = wav->finish();
        return error.isEmpty() ? Result { true, {} } : failure(error);
    }

    Result encodeAac(const QString& source, const QString& destination, int bitsPerSecond) override
    {
        std::optional<QByteArray> sourceBytes;
        if (QFileInfo(source).size() <= kReusableSourceBytes)
            sourceBytes = readWholeFile(source);
        if (sourceBytes) {
            if (const auto encoded = m_lastEncode.find(*sourceBytes, bitsPerSecond)) {
                QString error;
                if (writeFileAtomically(destination, *encoded, &error)) {
                    qv::log(QStringLiteral("AAC: codifica riusata (%1 byte)").arg(encoded->size()));
                    return { true, {} };
                }
                return failure(error);
            }
        }
        const auto r = runCommand(QStringLiteral("ffmpeg"),
            { QStringLiteral("-nostdin"), QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                QStringLiteral("-i"), source, QStringLiteral("-vn"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                QStringLiteral("-b:a"), QString::number(bitsPerSecond), QStringLiteral("-f"), QStringLiteral("mp4"),
                destination },
            120s);
        if (!r.succeeded())
            return failure(ffmpegError(r));
        if (sourceBytes) {
            if (const auto encoded = readWholeFile(destination))
                m_lastEncode.keep(*sourceBytes, bitsPerSecond, *encoded);
        }
        return { true, {} };
    }

    Result decodeToWav16kMono(const QString& source, const QString& destination) override
    {
        const auto r = runCommand(QStringLiteral("ffmpeg"),
            { QStringLiteral("-nostdin"), QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                QStringLiteral("-i"), source, QStringLiteral("-vn"), QStringLiteral("-ac"), QStringLiteral("1"),
                QStringLiteral("-ar"), QStringLiteral("16000"), QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"),
                QStringLiteral("-f"), QStringLiteral("wav"), destination },
            120s);
        return r.succeeded() ? Result { true, {} } : failure(ffmpegError(r));
    }

    Result transcode(
        const QString& source, const QString& destination, const QString& container, const QString& codec) override
    {
        const auto r = runCommand(QStringLiteral("ffmpeg"),
            { QStringLiteral("-nostdin"), QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                QStringLiteral("-i"), source, QStringLiteral("-vn"), QStringLiteral("-c:a"), codec,
                QStringLiteral("-f"), container, destination },
            120s);
        return r.succeeded() ? Result { true, {} } : failure(ffmpegError(r));
    }

    std::optional<double> durationSeconds(const QString& path) override
    {
        const auto r = runCommand(QStringLiteral("ffprobe"),
            { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                QStringLiteral("format=duration"), QStringLiteral("-of"),
                QStringLiteral("default=noprint_wrappers=1:nokey=1"), path },
            120s);
        if (!r.succeeded())
            return std::nullopt;
        bool ok = false;
        const double seconds = QString::fromUtf8(r.standardOutput.trimmed()).toDouble(&ok);
        return ok ? std::optional(seconds) : std::nullopt;
    }

private:
    LastEncode m_lastEncode;
};
} // namespace

namespace LinuxFacilities {

std::shared_ptr<AudioTools> makeLinuxAudioTools()
{
    return std::make_shared<LinuxAudioTools>();
}

} // namespace LinuxFacilities
