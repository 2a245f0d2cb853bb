#pragma once

#include "platform/SoundOutput.h"

#include <QFileInfo>
#include <QStringList>

// Sound output that keeps a transcript of the clips it was asked to play; it can be told to refuse.
class FakeSoundOutput final : public SoundOutput {
public:
    bool isAvailable() const override { return true; }
    QString unavailableReason() const override { return {}; }
    std::shared_ptr<const SoundClip> load(const QString& path, QString* error) override
    {
        ++loads;
        if (!QFileInfo(path).isFile() || QFileInfo(path).size() < 44) {
            if (error)
                *error = QStringLiteral("unreadable");
            return nullptr;
        }
        auto clip = std::make_shared<SoundClip>();
        clip->name = QFileInfo(path).completeBaseName();
        clip->sampleRate = 48000;
        clip->channels = 1;
        clip->samples = QByteArray(2, '\0');
        return clip;
    }
    std::optional<QString> play(const std::shared_ptr<const SoundClip>& clip) override
    {
        if (refuse)
            return QStringLiteral("server refused");
        played.append(clip->name);
        return std::nullopt;
    }

    // A playback that ends when the test says so (finish) or when it is stopped.
    class Playback final : public SoundPlayback {
    public:
        void stop() override { playing = false; }
        bool isPlaying() const override { return playing; }
        void finish(bool successfully)
        {
            playing = false;
            Q_EMIT finished(successfully);
        }
        bool playing = true;
    };
    std::unique_ptr<SoundPlayback> startPlayback(const std::shared_ptr<const SoundClip>& clip, QString* error) override
    {
        if (refuse) {
            if (error)
                *error = QStringLiteral("server refused");
            return nullptr;
        }
        played.append(clip->name);
        auto playback = std::make_unique<Playback>();
        lastPlayback = playback.get();
        return playback;
    }

    QStringList played;
    Playback* lastPlayback = nullptr; // owned by the caller
    int loads = 0;
    bool refuse = false;
};
