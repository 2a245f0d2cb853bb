#pragma once

#include "platform/OutputMute.h"

#include <QMap>
#include <QStringList>

// Sound outputs with a mute switch; the log lists every write as "<output>=<0|1>". A server that stopped
// answering (answering false) reads nothing and writes nothing.
class FakeOutputMute final : public OutputMute {
public:
    bool isAvailable() const override { return true; }
    QString unavailableReason() const override { return {}; }
    std::optional<QString> defaultOutput() override { return answering ? defaultName : std::nullopt; }
    std::optional<bool> isMuted(const QString& output) override
    {
        if (!answering || !outputs.contains(output))
            return std::nullopt;
        return outputs.value(output);
    }
    bool setMuted(const QString& output, bool muted) override
    {
        if (!answering || !outputs.contains(output))
            return false;
        outputs[output] = muted;
        writes.append(output + (muted ? QStringLiteral("=1") : QStringLiteral("=0")));
        return true;
    }

    std::optional<QString> defaultName;
    QMap<QString, bool> outputs;
    QStringList writes;
    bool answering = true;
};
