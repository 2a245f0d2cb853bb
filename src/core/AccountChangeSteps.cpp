/*
 * Stands in for the real account steps: each call does nothing but log the name of the step it
 * leaves out, through one shared helper.
 */
#include "core/AccountChangeSteps.h"

#include "platform/Log.h"

void NullAccountChangeSteps::refreshLifetimeStats()
{
    skipped("refreshLifetimeStats");
}

void NullAccountChangeSteps::applySyncIdentity()
{
    skipped("applySyncIdentity");
}

void NullAccountChangeSteps::showAudiosSyncIntro()
{
    skipped("showAudiosSyncIntro");
}

void NullAccountChangeSteps::refreshConnectorTerms()
{
    skipped("refreshConnectorTerms");
}

void NullAccountChangeSteps::startMCPPasses()
{
    skipped("startMCPPasses");
}

// The name is read as Latin-1, so pass a plain ASCII literal.
void NullAccountChangeSteps::skipped(const char* step)
{
    qv::log(
        QStringLiteral("account: cambio di account senza %1, nessun sottosistema lo segue").arg(QLatin1String(step)));
}
