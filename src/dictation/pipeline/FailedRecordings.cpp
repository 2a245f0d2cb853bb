/*
 * Marks a clip for another try by renewing its modification time where it lies, the time by which
 * latest() then picks it, so no list of kept clips is held in memory.
 */
#include "dictation/pipeline/FailedRecordings.h"

#include "dictation/AudioRecorder.h"
#include "platform/Log.h"

#include <QDir>
#include <QFileInfo>

namespace FailedRecordings {

std::optional<QString> keep(const QString& path)
{
    const QFileInfo info(path);
    const QString folder = AudioRecorder::temporaryClipsDirectory();
    // absolutePath() is the file's parent, so a clip in a subfolder is turned away too.
    if (!info.exists() || folder.isEmpty() || info.absolutePath() != QFileInfo(folder).absoluteFilePath())
        return std::nullopt;
    // Newer than every clip before it, so the retry finds it first and the purge counts its age from now.
    QFile file(path);
    // ReadWrite does not truncate, so the audio survives. When the open fails, the clip is still
    // returned, with its old time.
    if (file.open(QIODevice::ReadWrite))
        file.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
    qv::log(QStringLiteral("registrazione conservata per riprovare: ") + info.fileName());
    return info.absoluteFilePath();
}

std::optional<QString> latest()
{
    const QString folder = AudioRecorder::temporaryClipsDirectory();
    if (folder.isEmpty())
        return std::nullopt;
    // QDir::Time sorts newest first.
    const auto entries
        = QDir(folder).entryInfoList({QStringLiteral("quenvale-*.wav")}, QDir::Files, QDir::Time);
    if (entries.isEmpty())
        return std::nullopt;
    return entries.first().absoluteFilePath();
}

} // namespace FailedRecordings
