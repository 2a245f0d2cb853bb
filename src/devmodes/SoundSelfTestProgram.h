#pragma once

#include "core/SettingsKeys.h"
#include "core/SlotInventory.h"

#include <QString>
#include <QStringList>

// What the sound self-test switches, reads and writes in the program besides its keys: the global dictation
// switch, the defaults, and the moments the sound player really played.
class SoundSelfTestProgram {
public:
    virtual ~SoundSelfTestProgram() = default;
    virtual void setGlobalDictationEnabled(bool on) = 0;
    [[nodiscard]] virtual bool defaultsBool(const BoolSetting& setting) = 0;
    virtual void setDefaultsBool(const BoolSetting& setting, bool value) = 0;
    [[nodiscard]] virtual QStringList playedMoments() = 0;
    virtual void clearPlayedMoments() = 0;
};

// No program to drive: nothing is switched or written, the fallbacks are answered, nothing was played; each
// use says so in the log.
class NullSoundSelfTestProgram final : public SoundSelfTestProgram, public NullRole {
public:
    void setGlobalDictationEnabled(bool on) override;
    [[nodiscard]] bool defaultsBool(const BoolSetting& setting) override;
    void setDefaultsBool(const BoolSetting& setting, bool value) override;
    [[nodiscard]] QStringList playedMoments() override;
    void clearPlayedMoments() override;
};
