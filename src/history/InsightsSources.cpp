/*
 * Answers each read with an empty value and logs which source was asked for, so that a read from a
 * screen without history leaves a trace.
 */
#include "history/InsightsSources.h"

#include "platform/Log.h"

namespace {
void unheard(const char* source)
{
    qv::log(QStringLiteral("insights: %1 letto da una schermata senza cronologia").arg(QLatin1String(source)));
}
} // namespace

std::vector<TranscriptionRecord> UnreadInsightsSources::records()
{
    unheard("records");
    return {};
}

LifetimeStats UnreadInsightsSources::localStats()
{
    unheard("localStats");
    return {};
}

QString UnreadInsightsSources::remoteCacheFile()
{
    unheard("remoteCacheFile");
    return {};
}
