/*
 * Logs the status and returns, so the process keeps running after it.
 */
#include "overlay/notch/NotchDemoEnd.h"

#include "platform/Log.h"

void NullNotchDemoEnd::endDemo(int status)
{
    qv::log(QStringLiteral("DEMO notch: nessuna uscita per lo stato %1").arg(status));
}
