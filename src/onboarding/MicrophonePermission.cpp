/*
 * Tests the microphone by really opening a stream; either failure puts its reason in the same
 * string, which is logged before the refusal is returned.
 */
#include "onboarding/MicrophonePermission.h"

#include "core/Localization.h"
#include "platform/AudioCapture.h"
#include "platform/Log.h"

OnboardingHost::Permission microphonePermission(AudioCapture& capture)
{
    QString error;
    // No stream is attempted when capture reports itself unavailable.
    if (!capture.isAvailable())
        error = capture.unavailableReason();
    else if (capture.openStream(QString(), &error))
        return { true, {} };
    qv::log(QStringLiteral("onboarding: microfono non utilizzabile: %1").arg(error));
    return { false, translate(QStringLiteral("Nessun microfono utilizzabile"), QStringLiteral("No usable microphone")) };
}
