/*
 * Stands in for an account when nobody is signed in, logging each question and answering with no
 * token or no terms.
 */
#include "personalization/sections/DictionaryAccount.h"

#include "platform/Log.h"

std::optional<QString> NullDictionaryAccount::token() const
{
    qv::log(QStringLiteral("dizionario: nessun account collegato, nessun token"));
    return std::nullopt;
}

QStringList NullDictionaryAccount::automaticTerms() const
{
    qv::log(QStringLiteral("dizionario: nessun account collegato, nessun termine appreso"));
    return {};
}
