/*
 * Answers a request for the sign-in page with a log line, for the preset and the account-less
 * case.
 */
#include "audios/views/AudiosSignIn.h"

#include "platform/Log.h"

void PresetAudiosSignIn::openSignIn()
{
    qv::log(QStringLiteral("audio: accesso richiesto, nessuna pagina di accesso in questa vista"));
}

void NullAudiosSignIn::openSignIn()
{
    qv::log(QStringLiteral("audio: nessun account collegato, pagina di accesso non aperta"));
}
