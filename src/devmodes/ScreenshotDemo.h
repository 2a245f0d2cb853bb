#pragma once

#include "account/AuthUser.h"
#include "audios/sync/AudioItemWire.h"
#include "history/TranscriptionRecord.h"
#include "personalization/sections/SnippetsModel.h"

#include <QDateTime>
#include <QStringList>

#include <optional>

#include <vector>

// The one account the screenshot mode shows: recent dictations in a few applications and six earlier
// days for the statistics, a personal dictionary, three snippets, an imported voice note with and
// without its summary, and the signed-in user. Built in memory; nothing of it is stored.
namespace ScreenshotDemo {

struct Demo {
    std::vector<TranscriptionRecord> records; // newest first
    QStringList terms;
    QList<SnippetsModel::Pair> snippets;
};

// One of the administrators' addresses, so the developer settings page is the one its scenes show.
inline const QString demoEmail = QStringLiteral("dev@quenvale.app");
inline const QString demoFirstName = QStringLiteral("Orlenz");
inline const QString demoLastName = QStringLiteral("Pelko");
// The imported voice note's id, the one the audio scenes mark as being summarised or failed.
inline const QString importedAudioID = QStringLiteral("shot-audio-1");

// Each call gives new ids; the texts, order and times relative to now are always the same.
[[nodiscard]] Demo sampleDemo(const QDateTime& now = QDateTime::currentDateTime());
// Later timestamps first; records of the same time keep their order.
void sortRecordsNewestFirst(std::vector<TranscriptionRecord>& records);
[[nodiscard]] AuthUser demoUser();
// The imported voice note as it arrives (no summary yet) and after its summary was written.
[[nodiscard]] AudioItemWire plainImport(qint64 nowMs);
[[nodiscard]] AudioItemWire summarisedImport(qint64 nowMs);
// The imported voice note of the full run, summarised, as the sync service would send it; nothing when
// its text does not decode.
[[nodiscard]] std::optional<AudioItemWire> importedAudioSample();

} // namespace ScreenshotDemo
