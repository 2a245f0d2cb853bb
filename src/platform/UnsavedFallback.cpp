#include "platform/UnsavedFallback.h"

#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace UnsavedFallback {

namespace {
QString g_lastFolder;

QStringList folders()
{
    QStringList list { logsDirectory() + QStringLiteral("/unsaved") };
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        list << runtime + QStringLiteral("/Quenvale/unsaved");
    return list;
}
} // namespace

QString folder()
{
    return g_lastFolder.isEmpty() ? folders().constFirst() : g_lastFolder;
}

bool keep(const QString& store, const QString& path, const UnsavedWrites::Snapshot& snapshot)
{
    const QJsonObject entry { { QStringLiteral("store"), store }, { QStringLiteral("path"), path },
        { QStringLiteral("append"), snapshot.append },
        { QStringLiteral("bytes"), QString::fromLatin1(snapshot.bytes.toBase64()) } };
    const QByteArray body = QJsonDocument(entry).toJson(QJsonDocument::Compact);
    // One file per target: a later quit's snapshot of the same file replaces the earlier one, unless it only
    // appends, whose lines come after those kept before.
    const QString name = QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex());
    for (const QString& candidate : folders()) {
        const QString file = candidate + QLatin1Char('/') + name + QStringLiteral(".json");
        FileError error;
        bool written = false;
        if (snapshot.append && QFile::exists(file))
            written = appendToFileDurably(file, body + '\n', error);
        else
            written = writeFileAtomically(file, body + '\n', error);
        if (written) {
            g_lastFolder = candidate;
            return true;
        }
        qv::log(QStringLiteral("salvataggio di riserva fallito in %1: %2").arg(candidate, error.text));
    }
    return false;
}

QStringList land()
{
    QStringList landed;
    for (const QString& candidate : folders()) {
        const QDir dir(candidate);
        for (const QString& name : dir.entryList({ QStringLiteral("*.json") }, QDir::Files)) {
            const QString file = dir.filePath(name);
            const auto text = readWholeFile(file);
            if (!text)
                continue;
            bool all = true;
            QString target;
            for (const QByteArray& line : text->split('\n')) {
                const QJsonObject entry = QJsonDocument::fromJson(line).object();
                if (entry.isEmpty())
                    continue;
                target = entry.value(QStringLiteral("path")).toString();
                const QByteArray bytes
                    = QByteArray::fromBase64(entry.value(QStringLiteral("bytes")).toString().toLatin1());
                FileError error;
                const bool written = entry.value(QStringLiteral("append")).toBool()
                    ? appendToFileDurably(target, bytes, error)
                    : writeFileAtomically(target, bytes, error);
                if (!written) {
                    qv::log(
                        QStringLiteral("avvio: non riesco a scrivere %1 tenuto da parte (%2)").arg(target, error.text));
                    all = false;
                    break;
                }
            }
            if (!all)
                continue;
            QFile::remove(file);
            qv::log(QStringLiteral("avvio: %1 salvato da %2").arg(target, file));
            landed << target;
        }
    }
    return landed;
}

} // namespace UnsavedFallback
