/*
 * Both steps only write a log line; the empty path means the history file stays unchanged, not an
 * error.
 */
#include "history/AccountSwitchSteps.h"

#include "platform/Log.h"

QString NullAccountSwitchSteps::historyFile()
{
    qv::log(QStringLiteral("cronologia: account non collegato, il file resta quello di prima"));
    return {};
}

void NullAccountSwitchSteps::startPull()
{
    qv::log(QStringLiteral("cronologia: account non collegato, contatori degli altri dispositivi non chiesti"));
}
