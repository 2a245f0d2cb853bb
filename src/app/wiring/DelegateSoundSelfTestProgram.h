#pragma once

#include "devmodes/SoundSelfTestProgram.h"

#include <QPointer>

class AppDelegate;

// The sound self-test's program: the delegate's global switch, the program's defaults and the sound player's
// record of what it played.
class DelegateSoundSelfTestProgram final : public SoundSelfTestProgram {
public:
    explicit DelegateSoundSelfTestProgram(AppDelegate& delegate);

    void setGlobalDictationEnabled(bool on) override;
    [[nodiscard]] bool defaultsBool(const BoolSetting& setting) override;
    void setDefaultsBool(const BoolSetting& setting, bool value) override;
    [[nodiscard]] QStringList playedMoments() override;
    void clearPlayedMoments() override;

private:
    QPointer<AppDelegate> m_delegate;
};
