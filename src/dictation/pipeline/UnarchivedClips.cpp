#include "dictation/pipeline/UnarchivedClips.h"

#include "dictation/pipeline/DictationRecords.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/UnsavedWrites.h"

#include <QFile>

#include <vector>

UnarchivedClips::UnarchivedClips(std::shared_ptr<DictationRecords> records)
    : m_records(std::move(records))
{
}

UnarchivedClips::~UnarchivedClips()
{
    std::vector<QString> keys;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [id, clip] : m_clips)
            keys.push_back(keyOf(id));
    }
    for (const QString& key : keys)
        UnsavedWrites::shared().forget(key);
}

QString UnarchivedClips::keyOf(const QString& id)
{
    return QStringLiteral("dictation-audio:") + id;
}

void UnarchivedClips::keep(const QString& wav, const TranscriptionRecord& record)
{
    // The bytes too: a temporary folder that is cleaned or lies on the same full disk may lose the file.
    Clip clip { wav, readWholeFile(wav).value_or(QByteArray()), record };
    qv::log(QStringLiteral("audio della dettatura %1 non archiviato: tenuto in %2 (%3 byte in memoria) e riprovato")
                .arg(record.id, wav)
                .arg(clip.bytes.size()));
    {
        std::lock_guard lock(m_mutex);
        m_clips.insert_or_assign(record.id, std::move(clip));
    }
    // The archive says no cause of its own: the user is told the audio waits, the log has the system's words.
    UnsavedWrites::shared().failed(keyOf(record.id), QStringLiteral("dictation-audio"), wav,
        FileError { QStringLiteral("audio archive refused the recording"), 0 }, [this, id = record.id] {
            std::unique_lock lock(m_mutex);
            auto it = m_clips.find(id);
            if (it == m_clips.end())
                return true;
            Clip clip = it->second;
            lock.unlock();
            if (!archive(clip))
                return false;
            lock.lock();
            m_clips.erase(id);
            return true;
        });
}

bool UnarchivedClips::archive(Clip& clip)
{
    // A WAV the temporary folder lost comes back from memory first.
    if (!QFile::exists(clip.wav) && !clip.bytes.isEmpty() && !writeFileAtomically(clip.wav, clip.bytes))
        return false;
    const std::optional<QString> audio = m_records->archiveAudio(clip.wav, clip.record.id);
    if (!audio)
        return false;
    clip.record.audioFile = audio;
    m_records->updateHistory(clip.record);
    QFile::remove(clip.wav);
    qv::log(QStringLiteral("audio della dettatura %1 archiviato dopo un errore: %2").arg(clip.record.id, *audio));
    return true;
}

size_t UnarchivedClips::waiting() const
{
    std::lock_guard lock(m_mutex);
    return m_clips.size();
}
