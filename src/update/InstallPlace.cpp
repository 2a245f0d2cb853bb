/*
 * Answers both install questions with an empty value, after a log line that says what is absent.
 */
#include "update/InstallPlace.h"

#include "platform/Log.h"

UpdateInstaller::Layout NullInstallPlace::layout()
{
    qv::log(QStringLiteral("aggiornamento: nessuna installazione collegata, nessuna cartella"));
    return {};
}

QByteArray NullInstallPlace::trustedKey()
{
    qv::log(QStringLiteral("aggiornamento: nessuna installazione collegata, nessuna chiave"));
    return {};
}
