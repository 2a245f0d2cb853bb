/*
 * Answers when no program is wired: each call logs its own name, writes change nothing and no
 * moments are reported.
 */
#include "devmodes/SoundSelfTestProgram.h"

#include "platform/Log.h"

namespace {
void unwired(const char* what)
{
    qv::log(QStringLiteral("selftest suoni: nessun programma collegato (%1)").arg(QLatin1String(what)));
}
} // namespace

void NullSoundSelfTestProgram::setGlobalDictationEnabled(bool)
{
    unwired("setGlobalDictationEnabled");
}

bool NullSoundSelfTestProgram::defaultsBool(const BoolSetting& setting)
{
    unwired("defaultsBool");
    // The setting's own default keeps the run's start line and expectations defined without a
    // program.
    return setting.defaultValue;
}

void NullSoundSelfTestProgram::setDefaultsBool(const BoolSetting&, bool)
{
    unwired("setDefaultsBool");
}

QStringList NullSoundSelfTestProgram::playedMoments()
{
    unwired("playedMoments");
    return {};
}

void NullSoundSelfTestProgram::clearPlayedMoments()
{
    unwired("clearPlayedMoments");
}
