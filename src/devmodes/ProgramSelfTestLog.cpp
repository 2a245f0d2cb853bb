/*
 * Hands each self-test line unchanged to the program's log.
 */
#include "devmodes/ProgramSelfTestLog.h"

#include "platform/Log.h"

void ProgramSelfTestLog::line(const QString& text)
{
    qv::log(text);
}
