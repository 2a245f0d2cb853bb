#pragma once

#include <QString>

#include <memory>
#include <optional>

// The mute switch of the sound outputs.
class OutputMute {
public:
    virtual ~OutputMute() = default;
    [[nodiscard]] virtual bool isAvailable() const = 0;
    [[nodiscard]] virtual QString unavailableReason() const = 0;
    // The default output's server name; none when unreadable.
    [[nodiscard]] virtual std::optional<QString> defaultOutput() = 0;
    // None when the output does not exist, has no mute switch or cannot be read in time.
    [[nodiscard]] virtual std::optional<bool> isMuted(const QString& output) = 0;
    virtual bool setMuted(const QString& output, bool muted) = 0;

    static std::shared_ptr<OutputMute> makeNull();
};
