/*
 * Answers for an archive that is not connected: it logs the request, then reports no file, or an
 * error text, since an empty decoding result would mean success.
 */
#include "dictation/pipeline/ArchivedAudio.h"

#include "platform/Log.h"

std::optional<QString> NullArchivedAudio::audioFile(const TranscriptionRecord& record)
{
    qv::log(QStringLiteral("riprova: archivio audio non collegato, nessun audio per ") + record.id);
    return std::nullopt;
}

std::optional<QString> NullArchivedAudio::decodeToWAV(const QString&, const QString&)
{
    qv::log(QStringLiteral("riprova: archivio audio non collegato, nessuna conversione"));
    return QStringLiteral("archivio audio non collegato");
}
