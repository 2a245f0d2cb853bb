#include "learning/RewardStats.h"

#include "core/AppFolders.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/StoredLines.h"
#include "platform/UnsavedWrites.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThreadPool>

#include <algorithm>
#include <map>
#include <mutex>

namespace {

QString internetDate(const QDateTime& time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

// The newest lines of a log that grew past the limit, followed by the new lines (each ended by its line feed).
QByteArray cutToNewest(const QByteArray& contents, const QByteArray& added)
{
    QList<QByteArray> lines = contents.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    const qsizetype keep = std::clamp<qsizetype>(RewardStats::kLinesKept - added.count('\n'), 0, lines.size());
    QByteArray out;
    for (qsizetype i = lines.size() - keep; i < lines.size(); ++i)
        out += lines[i] + '\n';
    return out + added;
}

// No encoded entry is shorter: a file below kLineLimit times this cannot hold kLineLimit lines.
constexpr int kShortestLine = 50;

// Lines whose append the disk refused, by log file: kept in order and written before the next line, when the
// registry of unsaved writes retries, or at the next start from what is kept at quit.
struct OwedLines {
    std::mutex mutex;
    std::map<QString, QByteArray> byFile;
};

OwedLines& owedLines()
{
    static OwedLines* owed = new OwedLines; // lives for the process: a retry may run during exit
    return *owed;
}

QString unsavedKey(const QString& file)
{
    return QStringLiteral("reward-log:") + file;
}

// Adds lines at the end of the log, whole or not at all.
bool writeLines(const QString& file, const QByteArray& lines, FileError& error)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    // A log that reached its limit is rewritten whole with its newest lines; otherwise one write appends.
    if (QFileInfo(file).size() > qint64(RewardStats::kLineLimit) * kShortestLine) {
        if (const auto contents = readWholeFile(file); contents && contents->count('\n') >= RewardStats::kLineLimit)
            return writeFileAtomically(file, cutToNewest(*contents, lines), error);
    }
    // Durably or not at all: a full disk must not leave half a line that would spoil the next one.
    return appendToFileDurably(file, lines, error);
}

// Writes what the log is owed; true once nothing is.
bool writeOwed(const QString& file, FileError& error)
{
    OwedLines& owed = owedLines();
    std::lock_guard lock(owed.mutex);
    const auto waiting = owed.byFile.find(file);
    if (waiting == owed.byFile.end())
        return true;
    if (!writeLines(file, waiting->second, error))
        return false;
    owed.byFile.erase(waiting);
    return true;
}

} // namespace

QString RewardStats::defaultFile(const UserDefaults& defaults)
{
    return QDir(userDataDirectory(defaults)).filePath(QStringLiteral("reward-log.jsonl"));
}

QByteArray RewardStats::encode(const Entry& entry)
{
    QJsonObject object { { QStringLiteral("ts"), entry.ts }, { QStringLiteral("app"), entry.app },
        { QStringLiteral("kind"), entry.kind } };
    if (entry.editRatio)
        object.insert(QStringLiteral("editRatio"), *entry.editRatio);
    if (entry.why)
        object.insert(QStringLiteral("why"), *entry.why);
    if (entry.id)
        object.insert(QStringLiteral("id"), *entry.id);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<RewardStats::Entry> RewardStats::decode(const QByteArray& line)
{
    const QJsonDocument document = QJsonDocument::fromJson(line);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue ts = object.value(QStringLiteral("ts"));
    const QJsonValue app = object.value(QStringLiteral("app"));
    const QJsonValue kind = object.value(QStringLiteral("kind"));
    if (!ts.isString() || !app.isString() || !kind.isString())
        return std::nullopt;
    Entry entry { ts.toString(), app.toString(), kind.toString(), std::nullopt, std::nullopt, std::nullopt };
    const QJsonValue ratio = object.value(QStringLiteral("editRatio"));
    const QJsonValue why = object.value(QStringLiteral("why"));
    const QJsonValue id = object.value(QStringLiteral("id"));
    if ((!ratio.isUndefined() && !ratio.isDouble()) || (!why.isUndefined() && !why.isString())
        || (!id.isUndefined() && !id.isString()))
        return std::nullopt;
    if (ratio.isDouble())
        entry.editRatio = ratio.toDouble();
    if (why.isString())
        entry.why = why.toString();
    if (id.isString())
        entry.id = id.toString();
    return entry;
}

std::vector<RewardStats::Entry> RewardStats::entries(const QByteArray& contents)
{
    std::vector<Entry> out;
    const StoredLines decoded = StoredLines::decode(contents);
    for (const StoredLines::Line& line : decoded.lines()) {
        if (auto entry = decode(line.text.toUtf8()))
            out.push_back(std::move(*entry));
    }
    return out;
}

bool RewardStats::isCorrectedKind(const QString& kind)
{
    return kind == QLatin1String("minor") || kind == QLatin1String("major") || kind == QLatin1String("trimmed")
        || kind == QLatin1String("discarded");
}

void RewardStats::append(const QString& file, const std::optional<QString>& app, const RewardSignal& signal,
    const std::optional<QString>& why, const std::optional<QString>& id, const QDateTime& now)
{
    const Entry entry { internetDate(now), app.value_or(QStringLiteral("sconosciuta")), signal.kind, signal.editRatio,
        why, id };
    OwedLines& owed = owedLines();
    QByteArray waiting;
    FileError error;
    bool owedBefore = false;
    {
        std::lock_guard lock(owed.mutex);
        QByteArray& lines = owed.byFile[file];
        owedBefore = !lines.isEmpty();
        // After what is still owed: the log stays in the order the dictations were observed.
        lines += encode(entry) + '\n';
        if (writeLines(file, lines, error)) {
            owed.byFile.erase(file);
        } else {
            waiting = lines;
        }
    }
    // Told outside the lock: the registry's retry takes it.
    if (waiting.isEmpty()) {
        if (owedBefore)
            UnsavedWrites::shared().saved(unsavedKey(file));
        return;
    }
    qv::log(QStringLiteral("reward: aggiunta a %1 non riuscita (%2), %3 righe tenute per riprovare")
                .arg(QFileInfo(file).fileName(), error.text)
                .arg(waiting.count('\n')));
    UnsavedWrites::shared().failed(
        unsavedKey(file), QStringLiteral("reward-log"), file, error,
        [file] {
            FileError retryError;
            return writeOwed(file, retryError);
        },
        // Lines to append: they land after whatever the log holds by then.
        UnsavedChanges { UnsavedChange { {}, std::nullopt, waiting } });
}

std::optional<std::pair<int, int>> RewardStats::score(const QByteArray& contents, int window)
{
    QStringList kinds;
    for (const Entry& entry : entries(contents)) {
        if (entry.kind != QLatin1String("unknown"))
            kinds.append(entry.kind);
    }
    if (kinds.isEmpty())
        return std::nullopt;
    const QStringList last = kinds.mid(std::max<qsizetype>(0, kinds.size() - window));
    const int corrected = int(std::count_if(last.begin(), last.end(), isCorrectedKind));
    return std::pair { int(last.size()), corrected };
}

QSet<QString> RewardStats::keptIDs(const QByteArray& contents)
{
    QSet<QString> ids;
    for (const Entry& entry : entries(contents)) {
        if (entry.kind == QLatin1String("kept") && entry.id)
            ids.insert(*entry.id);
    }
    return ids;
}

void RewardStats::logScore(const QString& file)
{
    QThreadPool::globalInstance()->start([file] {
        const auto contents = readWholeFile(file);
        if (!contents)
            return;
        if (const auto result = score(*contents)) {
            qv::log(QStringLiteral("reward: punteggio — %1/%2 delle ultime dettature osservate da correggere")
                        .arg(result->second)
                        .arg(result->first));
        }
    });
}
