/*
 * Sends a summary prompt with the caller's token to the cleanup endpoint and passes the result on
 * unchanged.
 */
#include "audios/summary/CloudSummaryModel.h"

#include "audios/summary/ImportedAudioSummary.h"
#include "core/Endpoints.h"

#include <QUrl>

ImportedAudioAIResult<QString> CloudSummaryModel::request(const QString& prompt, const QString& token) const
{
    QUrl url = apiBaseURL();
    // Replaces whatever path the base has.
    url.setPath(QStringLiteral("/api/clean"));
    return ImportedAudioSummary::requestCloudSummary(url, prompt, token);
}
