/*
 * Replaces audio conversion with file copies. The clip writer dumps float samples with no header,
 * and each conversion logs its call, then leaves the work to copyOrFail(), so a converted file
 * holds the same bytes as its source.
 */
#include "support/FakeAudio.h"

#include <QFile>

namespace {
// The WAV made while recording is a copy of the raw clip, put in place at close.
class RawClipWriter final : public AudioClipWriter {
public:
    RawClipWriter(const QString& path, int channels, QString wavPath)
        : m_file(path)
        , m_channels(channels)
        , m_wavPath(std::move(wavPath))
    {
        (void)m_file.open(QIODevice::WriteOnly);
    }
    bool write(const float* samples, qsizetype frames) override
    {
        // One sample per channel in each frame: 480 stereo frames make 480 * 2 * 4 = 3840 bytes.
        const qint64 bytes = qint64(frames) * m_channels * qint64(sizeof(float));
        return m_file.write(reinterpret_cast<const char*>(samples), bytes) == bytes;
    }
    void close() override
    {
        // Makes a second close(), or one after a failed open, do nothing.
        if (!m_file.isOpen())
            return;
        // Flushes the buffered samples, so the copy made by file name below is complete.
        m_file.close();
        if (!m_wavPath.isEmpty())
            QFile::copy(m_file.fileName(), m_wavPath);
    }

private:
    QFile m_file;
    int m_channels;
    QString m_wavPath;
};

AudioTools::Result copyOrFail(const QString& failure, const QString& source, const QString& destination)
{
    if (!failure.isEmpty()) {
        QFile partial(destination);
        if (partial.open(QIODevice::WriteOnly))
            partial.write("partial");
        return { false, failure };
    }
    // QFile::copy() refuses to overwrite, so an earlier result has to go first.
    QFile::remove(destination);
    return { QFile::copy(source, destination), QString() };
}
} // namespace

std::unique_ptr<AudioClipWriter> FakeAudioTools::createClipWriter(
    const QString& path, const AudioFormat& format, const QString& wavPath, QString*)
{
    // With an empty path close() skips the copy: the raw clip is still written, but no WAV
    // appears.
    return std::make_unique<RawClipWriter>(path, format.channels, liveWavFails ? QString() : wavPath);
}

AudioTools::Result FakeAudioTools::convertToWav16kMono(const QString& source, const QString& destination)
{
    calls.append(QStringLiteral("wav"));
    return copyOrFail(failure, source, destination);
}

AudioTools::Result FakeAudioTools::encodeAac(const QString& source, const QString& destination, int bitsPerSecond)
{
    calls.append(QStringLiteral("aac %1").arg(bitsPerSecond));
    return copyOrFail(failure, source, destination);
}

AudioTools::Result FakeAudioTools::decodeToWav16kMono(const QString& source, const QString& destination)
{
    calls.append(QStringLiteral("decode"));
    return copyOrFail(failure, source, destination);
}
