/*
 * With no feed connected, address() gives an empty QUrl and fetch calls done before it returns,
 * whatever the context is.
 */
#include "update/UpdateFeedSource.h"

#include "platform/Log.h"

QUrl NullUpdateFeedSource::address()
{
    qv::log(QStringLiteral("aggiornamento: nessun feed collegato, nessun indirizzo"));
    return {};
}

void NullUpdateFeedSource::fetch(const QUrl&, QObject*, std::function<void(std::optional<QByteArray>)> done)
{
    qv::log(QStringLiteral("aggiornamento: nessun feed collegato, niente da leggere"));
    done(std::nullopt);
}
