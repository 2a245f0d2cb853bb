#include "settings/ModelsFolderMove.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ModelsFolderMove {

bool isModelFile(const QString& name)
{
    const QString suffix = QFileInfo(name).suffix();
    return suffix == QLatin1String("bin") || suffix == QLatin1String("gguf");
}

Plan plan(const QString& oldFolder, const QString& newFolder)
{
    Plan result;
    if (QDir(oldFolder).canonicalPath() == QDir(newFolder).canonicalPath() && QDir(oldFolder).exists())
        return result;
    const QDir from(oldFolder);
    const auto entries = from.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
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

struct Done {
    Step step;
    bool copied = false; // else renamed
};

bool copyWithProgress(
    const Step& step, qint64& done, qint64 total, const std::function<void(qint64, qint64)>& progress, QString& failure)
{
    const QString part = step.destination + QStringLiteral(".part");
    QFile in(step.source);
    QFile out(part);
    if (!in.open(QIODevice::ReadOnly)) {
        failure = in.errorString();
        return false;
    }
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        failure = out.errorString();
        return false;
    }
    QByteArray buffer;
    while (!in.atEnd()) {
        buffer = in.read(4 << 20);
        if (buffer.isEmpty() && in.error() != QFile::NoError) {
            failure = in.errorString();
            break;
        }
        if (out.write(buffer) != buffer.size()) {
            failure = out.errorString();
            break;
        }
        done += buffer.size();
        if (progress)
            progress(done, total);
    }
    if (failure.isEmpty() && !out.flush())
        failure = out.errorString();
    out.close();
    if (failure.isEmpty() && QFileInfo(part).size() != in.size())
        failure = QStringLiteral("incomplete copy");
    if (failure.isEmpty() && !QFile::rename(part, step.destination))
        failure = QStringLiteral("cannot rename ") + part;
    if (!failure.isEmpty()) {
        QFile::remove(part);
        return false;
    }
    return true;
}

} // namespace

Outcome run(const Plan& plan, const std::function<void(qint64, qint64)>& progress)
{
    QList<Done> finished;
    qint64 done = 0;
    QString failure;
    for (const Step& step : plan.moves) {
        if (!QDir().mkpath(QFileInfo(step.destination).absolutePath())) {
            failure = QStringLiteral("cannot create ") + QFileInfo(step.destination).absolutePath();
            break;
        }
        // A rename on the same file system is instant and whole; across file systems the file is copied.
        if (QFile::rename(step.source, step.destination)) {
            finished.append({ step, false });
            done += step.bytes;
            if (progress)
                progress(done, plan.totalBytes);
            continue;
        }
        if (!copyWithProgress(step, done, plan.totalBytes, progress, failure)) {
            failure = QFileInfo(step.source).fileName() + QStringLiteral(": ") + failure;
            break;
        }
        finished.append({ step, true });
    }
    if (!failure.isEmpty()) {
        // Both folders stay as they were: renamed files go back, copies go.
        for (auto it = finished.rbegin(); it != finished.rend(); ++it) {
            if (it->copied)
                QFile::remove(it->step.destination);
            else
                QFile::rename(it->step.destination, it->step.source);
        }
        return { false, failure, {} };
    }
    Outcome outcome { true, {}, {} };
    for (const Done& item : finished)
        if (item.copied)
            outcome.copiedSources.append(item.step.source);
    return outcome;
}

void removeCopiedSources(const Outcome& outcome)
{
    for (const QString& source : outcome.copiedSources)
        QFile::remove(source);
}

} // namespace ModelsFolderMove
