#pragma once

#include "history/TranscriptionRecord.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <memory>
#include <mutex>

class DictationRecords;

// Recordings the audio archive could not take (a full or read-only data disk). Each waits as its WAV in the
// temporary folder, and in memory should that file go too, and is archived again until the disk takes it;
// then its history record names the audio. Registered with the unsaved registry, so the user is told and the
// retries run; the registry forgets them when this goes.
class UnarchivedClips final {
public:
    explicit UnarchivedClips(std::shared_ptr<DictationRecords> records);
    ~UnarchivedClips();
    UnarchivedClips(const UnarchivedClips&) = delete;
    UnarchivedClips& operator=(const UnarchivedClips&) = delete;

    // Takes the WAV over (it is removed once archived); record: the history row to name the audio then.
    void keep(const QString& wav, const TranscriptionRecord& record);
    [[nodiscard]] size_t waiting() const;

private:
    struct Clip {
        QString wav;
        QByteArray bytes;
        TranscriptionRecord record;
    };
    [[nodiscard]] static QString keyOf(const QString& id);
    bool archive(Clip& clip);

    std::shared_ptr<DictationRecords> m_records;
    mutable std::mutex m_mutex;
    std::map<QString, Clip> m_clips;
};
