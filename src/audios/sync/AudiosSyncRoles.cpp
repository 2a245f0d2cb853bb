/*
 * Backs the sync's on/off switch with the user's settings, read anew on each call, and gives the
 * null account and null switch their bodies, which log a line so that a role nobody connected
 * shows up in the log.
 */
#include "audios/sync/AudiosSyncAccount.h"
#include "audios/sync/AudiosSyncSwitch.h"

#include "core/SettingsKeys.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <QDir>

QString NullAudiosSyncAccount::storageDir() const
{
    qv::log(QStringLiteral("audios: nessun account collegato, dati della sincronizzazione in una cartella di scarto"));
    return QDir(QDir::tempPath()).filePath(QStringLiteral("quenvale-audios-unwired"));
}

bool DefaultsAudiosSyncSwitch::enabled() const
{
    return readSetting(m_defaults, SettingsKeys::audioSyncEnabled);
}

// Reads a different key from enabled(), so setEnabled() leaves this answer as it was.
bool DefaultsAudiosSyncSwitch::consented() const
{
    return readSetting(m_defaults, SettingsKeys::audiosSyncIntroAnswered);
}

void DefaultsAudiosSyncSwitch::setEnabled(bool on)
{
    writeSetting(m_defaults, SettingsKeys::audioSyncEnabled, on);
}

void NullAudiosSyncSwitch::setEnabled(bool on)
{
    qv::log(QStringLiteral("audios: nessun interruttore collegato, sincronizzazione %1 non registrata")
                .arg(on ? QStringLiteral("accesa") : QStringLiteral("spenta")));
}
