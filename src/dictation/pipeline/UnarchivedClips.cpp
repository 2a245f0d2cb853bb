#include "dictation/pipeline/UnarchivedClips.h"

#include "dictation/pipeline/DictationRecords.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/UnsavedFallback.h"
#include "platform/UnsavedWrites.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <vector>

UnarchivedClips::UnarchivedClips(std::shared_ptr<DictationRecords> records)
    : m_records(std::move(records))
{
    // Off the caller's thread: archiving runs the encoder.
    m_queue.async([this] { takeKeptClips(); });
}

UnarchivedClips::~UnarchivedClips()
{
    m_queue.sync([] {});
    std::set<QString> keys;
    {
        std::lock_guard lock(m_mutex);
        keys = m_keys;
    }
    for (const QString& key : keys)
        UnsavedWrites::shared().forget(key);
}

QString UnarchivedClips::keyOf(const QString& id)
{
    return store + QLatin1Char(':') + id;
}

UnsavedChanges UnarchivedClips::changesOf(const Clip& clip)
{
    const QJsonObject kept { { QStringLiteral("record"), QString::fromUtf8(encodeHistoryLine(clip.record)) },
        { QStringLiteral("audio"), QString::fromLatin1(clip.bytes.toBase64()) } };
    return { UnsavedChange { clip.record.id, std::nullopt, QJsonDocument(kept).toJson(QJsonDocument::Compact) } };
}

void UnarchivedClips::keep(const QString& wav, const TranscriptionRecord& record)
{
    // The bytes too: a temporary folder that is cleaned or lies on the same full disk may lose the file.
    Clip clip { wav, readWholeFile(wav).value_or(QByteArray()), record };
    qv::log(QStringLiteral("audio della dettatura %1 non archiviato: tenuto in %2 (%3 byte in memoria) e riprovato")
                .arg(record.id, wav)
                .arg(clip.bytes.size()));
    std::lock_guard archiving(m_archiving);
    wait(std::move(clip), true);
}

void UnarchivedClips::wait(Clip clip, bool tell)
{
    const QString id = clip.record.id;
    const QString wav = clip.wav;
    const UnsavedChanges changes = changesOf(clip);
    {
        std::lock_guard lock(m_mutex);
        m_clips.insert_or_assign(id, std::move(clip));
        m_keys.insert(keyOf(id));
    }
    // Kept aside now, not only at the quit: after a crash the temporary file alone would be purged within the
    // hour. Taken back at once, so the quit's copy replaces this one rather than doubling it.
    if (UnsavedFallback::keep(store, wav, changes))
        (void)UnsavedFallback::take(wav);
    // The archive says no cause of its own: the user is told the audio waits, the log has the system's words.
    UnsavedWrites::shared().failed(
        keyOf(id), store, wav,
        FileError { tell ? QStringLiteral("audio archive refused the recording")
                         : QStringLiteral("audio kept at the last quit, not archived yet"),
            0 },
        [this, id] {
            std::lock_guard archiving(m_archiving);
            std::unique_lock lock(m_mutex);
            auto it = m_clips.find(id);
            if (it == m_clips.end())
                return true;
            Clip waiting = it->second;
            lock.unlock();
            if (!archive(waiting))
                return false;
            lock.lock();
            m_clips.erase(id);
            return true;
        },
        changes);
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
    UnsavedFallback::landed(clip.wav);
    qv::log(QStringLiteral("audio della dettatura %1 archiviato dopo un errore: %2").arg(clip.record.id, *audio));
    return true;
}

void UnarchivedClips::takeKeptClips()
{
    std::lock_guard archiving(m_archiving);
    for (const auto& [path, changes] : UnsavedFallback::takeAll(store)) {
        for (const UnsavedChange& change : changes) {
            const QJsonObject kept = QJsonDocument::fromJson(change.value.value_or(QByteArray())).object();
            auto decoded = decodeHistoryLine(kept.value(QStringLiteral("record")).toString().toUtf8());
            auto* record = std::get_if<TranscriptionRecord>(&decoded);
            // One this run keeps already, seen while it was kept aside a moment: its retry archives it.
            if (!record || waitingFor(record->id))
                continue;
            Clip clip { path, QByteArray::fromBase64(kept.value(QStringLiteral("audio")).toString().toLatin1()),
                std::move(*record) };
            qv::log(QStringLiteral("audio della dettatura %1 ripreso da chi l'aveva tenuto da parte (%2 byte)")
                        .arg(clip.record.id)
                        .arg(clip.bytes.size()));
            if (archive(clip))
                continue;
            wait(std::move(clip), false);
        }
    }
}

void UnarchivedClips::waitForKeptClips()
{
    m_queue.sync([] {});
}

bool UnarchivedClips::waitingFor(const QString& id) const
{
    std::lock_guard lock(m_mutex);
    return m_clips.contains(id);
}

size_t UnarchivedClips::waiting() const
{
    std::lock_guard lock(m_mutex);
    return m_clips.size();
}
