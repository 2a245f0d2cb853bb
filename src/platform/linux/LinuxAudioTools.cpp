#include "platform/AudioTools.h"

#include "platform/AtomicFile.h"
#include "platform/ChildProcess.h"
#include "platform/linux/LinuxFacilities.h"

#include <QFile>

#include <samplerate.h>
#include <sndfile.h>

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

class SndClipWriter final : public AudioClipWriter {
public:
    explicit SndClipWriter(SndFilePtr file)
        : m_file(std::move(file))
    {
    }
    bool write(const float* samples, qsizetype frames) override
    {
        return m_file && sf_writef_float(m_file.get(), samples, sf_count_t(frames)) == sf_count_t(frames);
    }
    void close() override { m_file.reset(); }

private:
    SndFilePtr m_file;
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
class LinuxAudioTools final : public AudioTools {
public:
    bool isAvailable() const override { return true; }
    QString unavailableReason() const override { return {}; }

    std::unique_ptr<AudioClipWriter> createClipWriter(
        const QString& path, const AudioFormat& format, QString* error) override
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
        return std::make_unique<SndClipWriter>(std::move(file));
    }

    Result convertToWav16kMono(const QString& source, const QString& destination) override
    {
        SF_INFO in {};
        SndFilePtr input(sf_open(QFile::encodeName(source).constData(), SFM_READ, &in));
        if (!input)
            return failure(QStringLiteral("file non leggibile: ") + QString::fromUtf8(sf_strerror(nullptr)));
        if (in.channels < 1 || in.samplerate < 1)
            return failure(QStringLiteral("formato non valido"));
        // Mix down to mono.
        std::vector<float> mono;
        mono.reserve(size_t(std::max<sf_count_t>(in.frames, 0)));
        std::vector<float> block(size_t(4096 * in.channels));
        for (;;) {
            const sf_count_t got = sf_readf_float(input.get(), block.data(), 4096);
            if (got <= 0)
                break;
            for (sf_count_t f = 0; f < got; ++f) {
                float sum = 0;
                for (int c = 0; c < in.channels; ++c)
                    sum += block[size_t(f * in.channels + c)];
                mono.push_back(sum / float(in.channels));
            }
        }
        std::vector<float> out;
        if (in.samplerate == 16000) {
            out = std::move(mono);
        } else {
            const double ratio = 16000.0 / in.samplerate;
            out.resize(size_t(double(mono.size()) * ratio) + 64);
            SRC_DATA data {};
            data.data_in = mono.data();
            data.input_frames = long(mono.size());
            data.data_out = out.data();
            data.output_frames = long(out.size());
            data.src_ratio = ratio;
            const int status = src_simple(&data, SRC_SINC_MEDIUM_QUALITY, 1);
            if (status != 0)
                return failure(QString::fromUtf8(src_strerror(status)));
            out.resize(size_t(data.output_frames_gen));
        }
        // Written beside the destination and renamed, so a reader never sees half a file.
        const QString partial = destination + QStringLiteral(".part");
        SF_INFO info {};
        info.samplerate = 16000;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        {
            SndFilePtr output(sf_open(QFile::encodeName(partial).constData(), SFM_WRITE, &info));
            if (!output)
                return failure(QStringLiteral("file non scrivibile: ") + QString::fromUtf8(sf_strerror(nullptr)));
            sf_command(output.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
            if (sf_writef_float(output.get(), out.data(), sf_count_t(out.size())) != sf_count_t(out.size())) {
                output.reset();
                QFile::remove(partial);
                return failure(QStringLiteral("scrittura incompleta"));
            }
        }
        QFile::remove(destination);
        if (!QFile::rename(partial, destination)) {
            QFile::remove(partial);
            return failure(QStringLiteral("file non scrivibile: ") + destination);
        }
        return { true, {} };
    }

    Result encodeAac(const QString& source, const QString& destination, int bitsPerSecond) override
    {
        const auto r = runCommand(QStringLiteral("ffmpeg"),
            { QStringLiteral("-nostdin"), QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                QStringLiteral("-i"), source, QStringLiteral("-vn"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                QStringLiteral("-b:a"), QString::number(bitsPerSecond), QStringLiteral("-f"), QStringLiteral("mp4"),
                destination },
            120s);
        return r.succeeded() ? Result { true, {} } : failure(ffmpegError(r));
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

    std::optional<double> durationSeconds(const QString& path) override
    {
        const auto r = runCommand(QStringLiteral("ffprobe"),
            { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                QStringLiteral("format=duration"), QStringLiteral("-of"),
                QStringLiteral("default=noprint_wrappers=1:nokey=1"), path },
            20s);
        if (!r.succeeded())
            return std::nullopt;
        bool ok = false;
        const double seconds = QString::fromUtf8(r.standardOutput.trimmed()).toDouble(&ok);
        return ok ? std::optional(seconds) : std::nullopt;
    }
};
} // namespace

namespace LinuxFacilities {

std::shared_ptr<AudioTools> makeLinuxAudioTools()
{
    return std::make_shared<LinuxAudioTools>();
}

} // namespace LinuxFacilities
