#pragma once

#include "history/TranscriptionRecord.h"
#include "platform/DispatchQueue.h"
#include "platform/UnsavedChanges.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <memory>
#include <mutex>
#include <set>

class DictationRecords;

// Recordings the audio archive could not take (a full or read-only data disk). Each waits as its WAV in the
// temporary folder, and in memory should that file go too, and is archived again until the disk takes it;
// then its history record names the audio. Registered with the unsaved registry, so the user is told and the
// retries run; at quit the bytes of each one still waiting are kept aside with the rest (UnsavedFallback), and
// the next start takes them back and archives them under their record. The registry forgets them when this goes.
class UnarchivedClips final {
public:
    explicit UnarchivedClips(std::shared_ptr<DictationRecords> records);
    ~UnarchivedClips();
    UnarchivedClips(const UnarchivedClips&) = delete;
    UnarchivedClips& operator=(const UnarchivedClips&) = delete;

    // Takes the WAV over (it is removed once archived); record: the history row to name the audio then.
    void keep(const QString& wav, const TranscriptionRecord& record);
    [[nodiscard]] size_t waiting() const;
    // Returns once the clips an earlier run kept aside were tried (tests).
    void waitForKeptClips();

    // The name the clips are kept aside under.
    static inline const QString store = QStringLiteral("dictation-audio");

private:
    struct Clip {
        QString wav;
        QByteArray bytes;
        TranscriptionRecord record;
    };
    [[nodiscard]] static QString keyOf(const QString& id);
    // What a quit keeps of the clip: its record and its bytes.
    [[nodiscard]] static UnsavedChanges changesOf(const Clip& clip);
    // With m_archiving held.
    void wait(Clip clip, bool tell);
    bool archive(Clip& clip);
    [[nodiscard]] bool waitingFor(const QString& id) const;
    void takeKeptClips();

    std::shared_ptr<DictationRecords> m_records;
    mutable std::mutex m_mutex;
    // One clip's fate at a time: the registry's timed retry, a retry asked for now and the start's take-back of
    // kept clips may run together, and each must find a clip another archived gone, not write its WAV back.
    std::mutex m_archiving;
    std::map<QString, Clip> m_clips;
    // Every key ever registered: a retry of one already archived may still be running when this goes.
    std::set<QString> m_keys;
    // Last: it goes first, so its work never outlives what it uses.
    DispatchQueue m_queue { QStringLiteral("quenvale.unarchived-clips") };
};
