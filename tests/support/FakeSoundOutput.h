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

    QStringList played;
    int loads = 0;
    bool refuse = false;
};
