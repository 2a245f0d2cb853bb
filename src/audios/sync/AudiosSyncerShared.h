#pragma once

#include "audios/sync/AudiosSyncer.h"
#include "audios/sync/AudiosTransport.h"

#include <QString>

// What the syncer's run, push and pull share.
namespace AudiosSyncerShared {

using Outcome = AudiosSyncer::Outcome;
using RunOutcome = AudiosSyncer::RunOutcome;

// Items older than this are neither pushed nor asked for their audio.
inline constexpr qint64 kLookBackMs = qint64(7776000) * 1000;

inline RunOutcome failed(const QString& text)
{
    return { Outcome::failed, text };
}

inline QString statusText(const AudiosHTTPResponse& response)
{
    return response.status ? QString::number(*response.status) : QStringLiteral("nil");
}

} // namespace AudiosSyncerShared
