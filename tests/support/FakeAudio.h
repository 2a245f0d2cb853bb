#pragma once

#include "platform/AudioCapture.h"
#include "platform/AudioTools.h"

#include <QStringList>

#include <mutex>
#include <vector>

// A capture stream the test feeds by hand with push().
class FakeAudioStream final : public AudioStream {
public:
    explicit FakeAudioStream(AudioFormat format, QString source)
        : m_format(format)
        , m_source(std::move(source))
    {
    }
    AudioFormat format() const override { return m_format; }
    QString sourceName() const override { return m_source; }
    bool start(BufferHandler handler, QString*) override
    {
        std::lock_guard lock(m_mutex);
        m_handler = std::move(handler);
        return true;
    }
    void stop() override
    {
        std::lock_guard lock(m_mutex);
        m_handler = nullptr;
    }
    // Delivers interleaved samples as the sound server would.
    void push(const std::vector<float>& samples)
    {
        std::lock_guard lock(m_mutex);
        if (m_handler)
            m_handler(samples.data(), qsizetype(samples.size()) / m_format.channels, m_format);
    }

private:
    AudioFormat m_format;
    QString m_source;
    std::mutex m_mutex;
    BufferHandler m_handler;
};

class FakeAudioCapture final : public AudioCapture {
public:
    bool isAvailable() const override { return true; }
    QString unavailableReason() const override { return {}; }
    std::unique_ptr<AudioStream> openStream(const QString&, QString* error) override
    {
        ++opened;
        if (!format.isUsable()) {
            if (error)
                *error = QStringLiteral("no input");
            return nullptr;
        }
        auto stream = std::make_unique<FakeAudioStream>(format, defaultSource.value_or(QString()));
        last = stream.get();
        return stream;
    }
    std::optional<QString> defaultSourceName() override { return defaultSource; }

    AudioFormat format { 48000, 1 };
    std::optional<QString> defaultSource = QStringLiteral("mic-1");
    int opened = 0;
    FakeAudioStream* last = nullptr; // the stream opened last (owned by the recorder)
};

// Writes clips as raw floats; conversions copy the file or fail with `failure`.
class FakeAudioTools : public AudioTools {
public:
    bool isAvailable() const override { return true; }
    QString unavailableReason() const override { return {}; }
    std::unique_ptr<AudioClipWriter> createClipWriter(
        const QString& path, const AudioFormat& format, const QString& wavPath, QString* error) override;
    Result convertToWav16kMono(const QString& source, const QString& destination) override;
    Result encodeAac(const QString& source, const QString& destination, int bitsPerSecond) override;
    Result decodeToWav16kMono(const QString& source, const QString& destination) override;
    std::optional<double> durationSeconds(const QString&) override { return std::nullopt; }

    QString failure; // non-empty: every conversion fails with it (after leaving a partial file)
    bool liveWavFails = false; // the WAV made while recording never completes
    QStringList calls;
};
