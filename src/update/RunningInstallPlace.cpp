/*
 * Hands both questions on to static functions of UpdateInstaller and UpdateVerifier, storing
 * nothing itself.
 */
#include "update/RunningInstallPlace.h"

#include "update/UpdateVerifier.h"

UpdateInstaller::Layout RunningInstallPlace::layout()
{
    return UpdateInstaller::runningLayout();
}

QByteArray RunningInstallPlace::trustedKey()
{
    return UpdateVerifier::trustedKey();
}
