#include "settings/ModelsFolderMove.h"

#include "platform/AtomicFileWriter.h"
#include "platform/FileOpening.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace ModelsFolderMove {

bool isModelFile(const QString& name)
{
    const QString suffix = QFileInfo(name).suffix();
    return suffix == QLatin1String("bin") || suffix == QLatin1String("gguf");
}

QString temporaryName(const QString& destination)
{
    const QFileInfo info(destination);
    return info.dir().filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".moving"));
}

namespace {

// The device of the folder, or of its nearest existing parent when it is still to be made.
std::optional<dev_t> deviceOf(const QString& folder)
{
    QString path = QFileInfo(folder).absoluteFilePath();
    struct stat info { };
    while (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            return std::nullopt;
        path = parent;
    }
    return info.st_dev;
}

} // namespace

Plan plan(const QString& oldFolder, const QString& newFolder)
{
    Plan result;
    if (QDir(oldFolder).canonicalPath() == QDir(newFolder).canonicalPath() && QDir(oldFolder).exists())
        return result;
    const auto from = deviceOf(oldFolder);
    const auto to = deviceOf(newFolder);
    result.acrossFileSystems = !from || !to || *from != *to;
    const auto entries = QDir(oldFolder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (!isModelFile(entry.fileName()))
            continue;
        const QString destination = QDir(newFolder).filePath(entry.fileName());
        if (QFileInfo::exists(destination)) {
            result.kept.append(entry.fileName());
            continue;
        }
        result.moves.append({ entry.absoluteFilePath(), destination, entry.size() });
        result.totalBytes += entry.size();
    }
    return result;
}

namespace {

// POSIX rename, never Qt's: QFile::rename falls back to a copy onto the final name when the folders lie on
// different file systems, and a disk that fills up then leaves a truncated model under its real name.
// 0 or the error number, with its words in failure.
int renameFile(const QString& from, const QString& to, QString& failure)
{
    FileError error;
    if (renameFile(from, to, error))
        return 0;
    failure = QString::fromLocal8Bit(std::strerror(error.code));
    return error.code;
}

// Copies the source to its temporary name, reporting progress as it grows; true when every byte arrived
// and reached the disk. On failure, code holds the errno of the call that failed (0 when none said).
bool copyToTemporary(const Step& step, const Room& room, qint64& done, qint64 total,
    const std::function<void(qint64, qint64)>& progress, QString& failure, int& code)
{
    const QString temporary = temporaryName(step.destination);
    errno = 0;
    const std::unique_ptr<QFile> in = openFileForReading(step.source, &failure);
    if (!in) {
        code = errno;
        return false;
    }
    // Under its temporary name, which it keeps until every model arrived; the file layer syncs it.
    AtomicFileWriter out(step.destination, { std::nullopt, temporary });
    const auto writeFailed = [&] {
        code = out.error().code;
        failure = out.error().text;
        return false;
    };
    if (!out.open() || !out.restart())
        return writeFailed();
    const qint64 expected = in->size();
    qint64 copied = 0;
    while (!in->atEnd()) {
        errno = 0;
        const QByteArray buffer = in->read(1 << 20);
        if (buffer.isEmpty() && in->error() != QFile::NoError) {
            code = errno;
            failure = in->errorString();
            return false;
        }
        const qint64 fits = room ? room(buffer.size()) : buffer.size();
        if (!out.write(QByteArrayView(buffer).first(qsizetype(std::max<qint64>(fits, 0)))))
            return writeFailed();
        if (fits < buffer.size()) {
            code = ENOSPC;
            failure = QString::fromLocal8Bit(std::strerror(ENOSPC));
            return false;
        }
        copied += buffer.size();
        done += buffer.size();
        if (progress)
            progress(done, total);
    }
    if (!out.finish())
        return writeFailed();
    if (copied != expected || QFileInfo(temporary).size() != expected) {
        failure = QStringLiteral("incomplete copy (%1 of %2 bytes)").arg(QFileInfo(temporary).size()).arg(expected);
        return false;
    }
    return true;
}

} // namespace

Outcome run(const Plan& plan, const std::function<void(qint64, qint64)>& progress, const Room& room)
{
    QList<Step> renamed;
    QList<Step> copied; // complete under their temporary names
    QList<Step> switched; // copies that took their model's name
    qint64 done = 0;
    QString failure;
    int code = 0; // errno of the failing call
    for (const Step& step : plan.moves) {
        const QString folder = QFileInfo(step.destination).absolutePath();
        errno = 0;
        if (!QDir().mkpath(folder)) {
            code = errno;
            failure = QStringLiteral("cannot create ") + folder;
            break;
        }
        if (!plan.acrossFileSystems) {
            QString why;
            const int error = renameFile(step.source, step.destination, why);
            if (error == 0) {
                renamed.append(step);
                done += step.bytes;
                if (progress)
                    progress(done, plan.totalBytes);
                continue;
            }
            if (error != EXDEV) {
                code = error;
                failure = QFileInfo(step.source).fileName() + QStringLiteral(": ") + why;
                break;
            }
        }
        if (!copyToTemporary(step, room, done, plan.totalBytes, progress, failure, code)) {
            QFile::remove(temporaryName(step.destination));
            failure = QFileInfo(step.source).fileName() + QStringLiteral(": ") + failure;
            break;
        }
        copied.append(step);
    }
    // Every file arrived: the copies take their names.
    if (failure.isEmpty()) {
        for (const Step& step : copied) {
            QString why;
            code = renameFile(temporaryName(step.destination), step.destination, why);
            if (code != 0) {
                failure = QFileInfo(step.destination).fileName() + QStringLiteral(": ") + why;
                break;
            }
            switched.append(step);
        }
    }
    if (!failure.isEmpty()) {
        // Both folders as they were: renamed files go back, copies go, whatever name they have by now.
        for (const Step& step : copied)
            QFile::remove(temporaryName(step.destination));
        for (const Step& step : switched)
            QFile::remove(step.destination);
        for (auto it = renamed.rbegin(); it != renamed.rend(); ++it) {
            QString ignored;
            (void)renameFile(it->destination, it->source, ignored);
        }
        return { false, failure, FileFault::ofErrno(code), {} };
    }
    Outcome outcome { true, {}, FileFault::Kind::other, {} };
    for (const Step& step : copied)
        outcome.copiedSources.append(step.source);
    return outcome;
}

void removeCopiedSources(const Outcome& outcome)
{
    for (const QString& source : outcome.copiedSources)
        QFile::remove(source);
}

} // namespace ModelsFolderMove
