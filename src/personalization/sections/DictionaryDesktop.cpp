/*
 * Stands in for the desktop by logging each request; a confirmation's text goes into the log, a
 * copied text does not.
 */
#include "personalization/sections/DictionaryDesktop.h"

#include "platform/Log.h"

void NullDictionaryDesktop::confirm(const QString& text)
{
    qv::log(QStringLiteral("dizionario: nessuna scrivania collegata, conferma non mostrata: ") + text);
}

void NullDictionaryDesktop::copy(const QString&)
{
    qv::log(QStringLiteral("dizionario: nessuna scrivania collegata, testo non copiato"));
}
