/*
 * Keeps dictation recordings as .m4a files named after their record's id, and finds, prunes and
 * deletes them. Each operation on the archive asks directory() for the folder, which is fixed or
 * looked up afresh, and the folder fields are touched on m_queue while encoding and file work stay
 * on the caller's thread.
 */
#include "dictation/AudioArchive.h"

#include "core/AppFolders.h"
#include "platform/AtomicFile.h"

#include "platform/AudioTools.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

// Missing tools are replaced by the null ones, so m_tools can be used without a check.
AudioArchive::AudioArchive(QString dir, std::shared_ptr<AudioTools> tools)
    : m_dir(std::move(dir))
    , m_queue(std::make_unique<DispatchQueue>(QStringLiteral("quenvale.audio-archive")))
    , m_tools(tools ? std::move(tools) : AudioTools::makeNull())
{
}

AudioArchive::AudioArchive(std::function<QString()> followedDir, std::shared_ptr<AudioTools> tools)
    : AudioArchive(QString(), std::move(tools))
{
    // Set without the queue, as no other thread can know the object yet; the first directory()
    // call fills m_dir.
    m_followedDir = std::move(followedDir);
}

// Defined here because the unique_ptr needs the complete DispatchQueue type to delete it.
AudioArchive::~AudioArchive() = default;

std::shared_ptr<AudioArchive> AudioArchive::ofSignedInAccount(std::shared_ptr<AudioTools> tools)
{
    return std::make_shared<AudioArchive>(
        [] { return QDir(userDataDirectory()).filePath(QStringLiteral("audio")); }, std::move(tools));
}

QString AudioArchive::directory()
{
    QString dir;
    m_queue->sync([&] {
        if (m_followedDir)
            m_dir = m_followedDir();
        dir = m_dir;
    });
    return dir;
}

QString AudioArchive::fileURL(const QString& name)
{
    return directory() + QLatin1Char('/') + name;
}

void AudioArchive::setDirectory(const QString& dir)
{
    m_queue->sync([&] {
        // Dropped along with the change, or the next directory() call would overwrite dir with the
        // followed folder.
        m_followedDir = nullptr;
        m_dir = dir;
    });
}

std::optional<QString> AudioArchive::archiveAudio(const QString& sourcePath, const QString& recordId)
{
    const QString name = recordId + QStringLiteral(".m4a");
    // Asked once, so the part file and its destination share a folder even if the account changes
    // during encoding. Id "42" is encoded to ".42.m4a.part" and becomes "42.m4a".
    const QString dir = directory();
    const QString destination = dir + QLatin1Char('/') + name;
    QString failure;
    if (!QDir().mkpath(dir)) {
        failure = QStringLiteral("cartella non creabile: ") + dir;
    } else {
        // Encoded beside its name and renamed once whole: a full disk leaves no cut recording under it.
        const QString part = dir + QStringLiteral("/.") + name + QStringLiteral(".part");
        const auto result = m_tools->encodeAac(sourcePath, part, 32000);
        FileError error;
        if (result.ok && replaceFileWith(part, destination, error)) {
            qv::log(QStringLiteral("audio archiviato: %1 (%2 byte)").arg(name).arg(QFileInfo(destination).size()));
            return name;
        }
        failure = result.ok ? error.text : QStringLiteral("conversione audio fallita: ") + result.message;
        // Clears what a failed encoding or rename may have left behind.
        QFile::remove(part);
    }
    qv::log(QStringLiteral("audio NON archiviato (%1) — la dettatura prosegue").arg(failure));
    return std::nullopt;
}

// A record with id "7" and no audioFile still protects "7.m4a". An empty list protects nothing, so
// every .m4a file goes. Part files end in ".part" and are left alone.
int AudioArchive::pruneArchive(const QList<RecordRef>& records)
{
    // A record's file is the one it names, or the one archived under its id (a line the history
    // could not decode still names its recording this way).
    QSet<QString> keep;
    for (const auto& record : records) {
        if (record.audioFile)
            keep.insert(*record.audioFile);
        if (!record.id.isEmpty())
            keep.insert(record.id + QStringLiteral(".m4a"));
    }
    const QDir dir(directory());
    if (!dir.exists())
        return 0;
    int removed = 0;
    for (const QString& name : dir.entryList(QDir::Files))
        if (name.endsWith(QStringLiteral(".m4a")) && !keep.contains(name) && QFile::remove(dir.filePath(name)))
            ++removed;
    if (removed > 0)
        qv::log(QStringLiteral("audio: %1 file orfani rimossi").arg(removed));
    return removed;
}

// Gives a plain path, and only if the file exists at this moment.
std::optional<QString> AudioArchive::audioURL(const RecordRef& record)
{
    if (!record.audioFile)
        return std::nullopt;
    const QString path = fileURL(*record.audioFile);
    if (!QFileInfo::exists(path))
        return std::nullopt;
    return path;
}

void AudioArchive::deleteAudio(const RecordRef& record)
{
    if (!record.audioFile)
        return;
    QFile::remove(fileURL(*record.audioFile));
    Q_EMIT audioDeleted(record.id);
}

void AudioArchive::deleteAll()
{
    // The folder itself goes too; archiveAudio creates it again when next needed.
    QDir(directory()).removeRecursively();
    qv::log(QStringLiteral("audio: archivio cancellato"));
}

// An empty result means success; an Error carries the tool's message.
std::optional<AudioArchive::Error> AudioArchive::decodeToWAV(const QString& sourcePath, const QString& destinationPath)
{
    const auto result = m_tools->decodeToWav16kMono(sourcePath, destinationPath);
    if (result.ok)
        return std::nullopt;
    return Error { 3, QStringLiteral("conversione audio fallita: ") + result.message };
}
