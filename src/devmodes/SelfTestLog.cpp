/*
 * Passes self-test lines to the program's log behind a distinguishing prefix.
 */
#include "devmodes/SelfTestLog.h"

#include "platform/Log.h"

void NullSelfTestLog::line(const QString& text)
{
    qv::log(QStringLiteral("selftest (nessun registro collegato): ") + text);
}
