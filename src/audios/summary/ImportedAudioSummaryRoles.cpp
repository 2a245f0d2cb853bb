#include "audios/summary/ImportedAudioSummaryAccess.h"
#include "audios/summary/ImportedAudioSummaryModel.h"

#include "platform/Log.h"

bool NullImportedAudioSummaryAccess::cloudCleanupOn() const
{
    qv::log(QStringLiteral("audios: riassunto senza impostazioni collegate, la pulizia nel cloud vale spenta"));
    return false;
}

std::optional<QString> NullImportedAudioSummaryAccess::token() const
{
    qv::log(QStringLiteral("audios: riassunto senza account collegato"));
    return std::nullopt;
}

ImportedAudioAIResult<QString> NullImportedAudioSummaryModel::request(const QString&, const QString&) const
{
    qv::log(QStringLiteral("audios: riassunto senza modello collegato, nessuna richiesta inviata"));
    return ImportedAudioAIResult<QString>::failed(ImportedAudioAIFailure::serviceUnavailable);
}
