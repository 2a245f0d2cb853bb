/*
 * Turns a request for a hint card into one log line, accepting any word.
 */
#include "admin/RestingHintTrial.h"

#include "platform/Log.h"

void NullRestingHintTrial::show(const QString& word)
{
    qv::log(QStringLiteral("admin: nessuna barra collegata per il riquadro %1").arg(word));
}
