/*
 * Logs a warning as one "title: message" line, and a fixed line where the accessibility settings
 * would open.
 */
#include "dictation/pipeline/DictationUi.h"

#include "platform/Log.h"

void NullDictationUi::showStatusWarning(const QString& title, const QString& message)
{
    qv::log(title + QStringLiteral(": ") + message);
}

void NullDictationUi::openAccessibilitySettings()
{
    qv::log(QStringLiteral("accessibilità: nessuna finestra per spiegare il permesso"));
}
