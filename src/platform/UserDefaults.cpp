/*
 * Holds a settings map in memory over one JSON object file that other processes may write too.
 * Reads go through refresh(), which reloads when the file's stamp has changed. A change goes into
 * both m_values and m_pending, then flush() lays the pending changes over a fresh read of the file
 * and replaces it. Pending changes outlive a failed read or write and are laid over each reload.
 * m_mutex guards the maps and flags and is not held during file access; m_writeMutex and
 * m_reloadMutex are taken before the file lock, and that before m_mutex.
 */
#include "platform/UserDefaults.h"

#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/UnsavedFallback.h"
#include "platform/UnsavedWrites.h"
#include "platform/FileOpening.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cerrno>

#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <unistd.h>

namespace {
const QString kDateTag = QStringLiteral("$date");

// Dates have no JSON form: they are kept as {"$date": ISO-8601 with milliseconds}.
QJsonValue toJson(const QVariant& value)
{
    // Converted to UTC first: 12:00 at +02:00 is stored as 10:00:00.000Z, and the offset itself is
    // not kept.
    if (value.typeId() == QMetaType::QDateTime)
        return QJsonObject { { kDateTag, value.toDateTime().toUTC().toString(Qt::ISODateWithMs) } };
    if (value.typeId() == QMetaType::QVariantMap) {
        QJsonObject object;
        const auto map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            object.insert(it.key(), toJson(it.value()));
        return object;
    }
    // Both list types become an array, which reads back as a QVariantList; that is why
    // stringArray() tests for that type alone.
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList) {
        QJsonArray array;
        for (const auto& element : value.toList())
            array.append(toJson(element));
        return array;
    }
    return QJsonValue::fromVariant(value);
}

QVariant fromJson(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Object: {
        const auto object = value.toObject();
        // The tag counts when it is the sole member; an object with a second member beside it
        // stays a map.
        if (object.size() == 1 && object.contains(kDateTag))
            return QDateTime::fromString(object.value(kDateTag).toString(), Qt::ISODateWithMs);
        QVariantMap map;
        for (auto it = object.begin(); it != object.end(); ++it)
            map.insert(it.key(), fromJson(it.value()));
        return map;
    }
    case QJsonValue::Array: {
        QVariantList list;
        for (const auto& element : value.toArray())
            list.append(fromJson(element));
        return list;
    }
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // JSON has a single number type, so whole values come back as integers: 3.0 reads as
        // qint64 3, while 3.5 stays a double.
        if (d == double(qint64(d)) && std::abs(d) < 9.0e15)
            return QVariant::fromValue(qint64(d));
        return d;
    }
    default:
        return value.toVariant();
    }
}

// Bool is not counted as a number, so the conversions below test for it separately.
bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Leading numeric prefix of a string ("12abc" reads 12), as the settings store has always read text numbers.
double leadingNumber(const QString& text)
{
    // Takes optional space, a sign, digits with or without a point, and an exponent: " -2.5e3x"
    // gives -2500, ".5" gives 0.5 and "abc" gives 0.
    static const QRegularExpression number(QStringLiteral(R"(^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)"));
    const auto match = number.match(text);
    return match.hasMatch() ? match.captured(0).trimmed().toDouble() : 0.0;
}
// The advisory lock every writer of the file takes (on <file>.lock, since the file itself is replaced).
// Waited for up to a deadline: a process that holds it for ever (stopped, say) must not hang this one,
// which then goes ahead unlocked. Without a lock file (folder not writable) the write fails on its own.
class FileLock final {
public:
    explicit FileLock(const QString& path, std::chrono::milliseconds patience = std::chrono::seconds(5))
    {
        // The lock file sits beside the settings file, so the folder has to exist before it can be
        // opened.
        QDir().mkpath(QFileInfo(path).absolutePath());
        FileError error;
        m_fd = openLockFile(path + QStringLiteral(".lock"), error);
        if (m_fd < 0)
            return;
        const auto deadline = std::chrono::steady_clock::now() + patience;
        // Non-blocking tries 5 ms apart. The first comes before the deadline is looked at, so a
        // patience of zero still makes one attempt.
        while (!(m_locked = ::flock(m_fd, LOCK_EX | LOCK_NB) == 0) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // A caller with zero patience expects to miss the lock at times, so that is not logged.
        if (!m_locked && patience.count() > 0)
            qv::log(QStringLiteral("defaults: file bloccato da un altro processo, si procede senza blocco"));
    }
    ~FileLock()
    {
        // Closing the descriptor gives up the flock, so the lock lasts as long as this object. The
        // lock file itself stays on disk.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    [[nodiscard]] bool locked() const { return m_locked; }

private:
    int m_fd = -1;
    bool m_locked = false;
};
} // namespace

UserDefaults::UserDefaults(QString filePath, QObject* parent)
    : QObject(parent)
    , m_filePath(std::move(filePath))
{
    removeStaleTemporaries();
    refresh();
}

UserDefaults::~UserDefaults()
{
    // The retry left with the registry captures this object, so it must be withdrawn before the
    // members are destroyed.
    UnsavedWrites::shared().forget(unsavedKey());
}

namespace {
// Shared by useStandardFile() and standard(). The override counts until the first standard() call;
// from then on useStandardFile() changes nothing and answers false.
std::mutex standardFileMutex;
QString standardFileOverride;
bool standardMade = false;
} // namespace

bool UserDefaults::useStandardFile(const QString& filePath)
{
    std::lock_guard lock(standardFileMutex);
    if (standardMade)
        return false;
    standardFileOverride = filePath;
    return true;
}

UserDefaults& UserDefaults::standard()
{
    // A function static is initialised once even when several threads arrive together. The object
    // is not deleted, so it stays usable while the process exits.
    static UserDefaults* defaults = [] {
        std::lock_guard lock(standardFileMutex);
        standardMade = true;
        return new UserDefaults(standardFileOverride.isEmpty() ? configDirectory() + QStringLiteral("/defaults.json")
                                                               : standardFileOverride);
    }();
    return *defaults;
}

UserDefaults::Disk UserDefaults::readDisk() const
{
    Disk disk;
    // A missing file is no error: the Disk goes back as constructed, with no message or code.
    if (!QFile::exists(m_filePath))
        return disk;
    // Cleared so that disk.code cannot pick up a value left by an earlier call.
    errno = 0;
    QString error;
    const std::unique_ptr<QFile> file = openFileForReading(m_filePath, &error);
    if (!file) {
        disk.state = FileState::unreadable;
        disk.code = errno;
        disk.error = error;
        return disk;
    }
    const QByteArray bytes = file->readAll();
    if (file->error() != QFileDevice::NoError) {
        disk.state = FileState::unreadable;
        disk.error = file->errorString();
        return disk;
    }
    QJsonParseError parseError {};
    const auto document = QJsonDocument::fromJson(bytes, &parseError);
    // False for broken JSON and for an empty file, which give a null document and the parser's
    // message, and also for valid JSON of another shape, such as a top-level array.
    if (!document.isObject()) {
        disk.state = FileState::unparsable;
        disk.error = document.isNull() ? parseError.errorString() : QStringLiteral("non è un oggetto");
        return disk;
    }
    disk.state = FileState::read;
    disk.values = fromJson(document.object()).toMap();
    return disk;
}

void UserDefaults::refresh() const
{
    // Taken before the content is read: if the file is replaced in between, the new content is
    // kept under the older stamp and the next read loads it again. The other order could hide a
    // change.
    FileStamp stamp = FileStamp::of(m_filePath);
    {
        std::shared_lock lock(m_mutex);
        if (stamp == m_stamp)
            return;
    }
    // The stamp is checked again once this mutex is held. Of several threads that saw the same
    // change, one reloads and the others find the stamp current.
    std::lock_guard reload(m_reloadMutex);
    stamp = FileStamp::of(m_filePath);
    {
        std::shared_lock lock(m_mutex);
        if (stamp == m_stamp)
            return;
    }
    Disk disk = readDisk();
    if (disk.state == FileState::unparsable) {
        // Never overwrite settings we could not parse: keep them aside and start empty. Under the
        // file lock, so a writer's fresh replacement is never the file moved away.
        FileLock fileLock(m_filePath);
        // Read again under the lock, since another process may have replaced the file while this
        // one waited; it is moved away just when it still does not parse.
        disk = readDisk();
        if (disk.state == FileState::unparsable) {
            const QString kept = moveAsideBadFile(m_filePath);
            qv::log(QStringLiteral("defaults: file illeggibile (%1), copia in %2").arg(disk.error, kept));
            if (!kept.isEmpty())
                UnsavedWrites::shared().setAside(QStringLiteral("settings"), m_filePath, kept);
            disk = readDisk();
        }
        // The move changed the file, so the earlier stamp would cause a needless reload at the
        // next read.
        stamp = FileStamp::of(m_filePath);
    }
    // Reported on entering the unreadable state, or when the stamp differs from the one last
    // adopted.
    if (disk.state == FileState::unreadable && (!m_unreadable || stamp != m_stamp)) {
        qv::log(QStringLiteral("defaults: lettura fallita (%1), valori predefiniti in memoria e nessuna scrittura")
                    .arg(disk.error));
        // The user must learn why their settings are gone and how to give the file back (once per file).
        UnsavedWrites::shared().unreadable(QStringLiteral("settings"), m_filePath, { disk.error, disk.code });
    }
    adopt(disk, stamp);
}

void UserDefaults::adopt(const Disk& disk, const FileStamp& stamp) const
{
    std::lock_guard lock(m_mutex);
    // Pending changes go over the disk values, so even a reload that yielded no values keeps what
    // has yet to be written. Values, state and stamp change under one exclusive lock, so readers
    // see them together.
    m_values = withPending(disk.values);
    m_unreadable = disk.state == FileState::unreadable;
    m_stamp = stamp;
}

QVariantMap UserDefaults::withPending(QVariantMap values) const
{
    // The full removal comes first because m_pending holds what was set after it. With a on disk,
    // removeAll() followed by setting b leaves b alone.
    if (m_pendingRemoveAll)
        values.clear();
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
        // An invalid QVariant in m_pending marks a key to be removed.
        if (it.value().isValid())
            values.insert(it.key(), it.value());
        else
            values.remove(it.key());
    }
    return values;
}

// Answers true when nothing is pending, which includes the case where another thread's flush has
// just written this caller's change. On a failed write the registry gets this same method as the
// retry.
bool UserDefaults::flush()
{
    // Bursts coalesce: whoever holds the write lock writes every change queued so far.
    std::lock_guard writer(m_writeMutex);
    {
        std::shared_lock lock(m_mutex);
        if (m_pending.isEmpty() && !m_pendingRemoveAll)
            return true;
    }
    // flock also excludes separately opened descriptors within one process, so a reload here that
    // moves a bad file away cannot overlap this write.
    FileLock fileLock(m_filePath);
    // Stamp and content are taken afresh under the file lock, so keys another process wrote since
    // the last refresh() are merged and not overwritten.
    FileStamp stamp = FileStamp::of(m_filePath);
    Disk disk = readDisk();
    if (disk.state == FileState::unparsable) {
        const QString kept = moveAsideBadFile(m_filePath);
        qv::log(QStringLiteral("defaults: file illeggibile (%1), copia in %2").arg(disk.error, kept));
        if (!kept.isEmpty())
            UnsavedWrites::shared().setAside(QStringLiteral("settings"), m_filePath, kept);
        disk = Disk();
        stamp = FileStamp::of(m_filePath);
    }
    if (disk.state == FileState::unreadable) {
        // Writing now would replace settings we never saw; the change stays in memory until a read succeeds.
        qv::log(QStringLiteral("defaults: lettura fallita (%1), modifica solo in memoria").arg(disk.error));
        adopt(disk, stamp);
        return false;
    }
    QJsonObject object;
    QVariantMap written;
    bool writtenRemoveAll = false;
    {
        std::lock_guard lock(m_mutex);
        m_values = withPending(disk.values);
        // Emptied before the write, which runs without m_mutex. A change made meanwhile goes into
        // the new m_pending and is written by its own flush(), which waits on m_writeMutex.
        written = std::exchange(m_pending, {});
        writtenRemoveAll = std::exchange(m_pendingRemoveAll, false);
        m_writing = true;
        m_unreadable = false;
        // The next read compares against the file as it was, so it reloads what this write leaves.
        m_stamp = stamp;
        // Read here, under the lock: a copy read outside it shared its data with m_values, which another
        // thread's change may alter in place once the copy lets go of it.
        for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
            object.insert(it.key(), toJson(it.value()));
    }
    FileError error;
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Indented);
    if (!writeFileAtomically(m_filePath, bytes, error)) {
        qv::log(QStringLiteral("defaults: scrittura fallita: ") + error.text);
        {
            // The changes stay pending (behind any made since), so a reload keeps them and a retry writes them.
            std::lock_guard lock(m_mutex);
            // A key changed again during the write keeps its newer value: if x = 1 failed to land
            // and x = 2 was set meanwhile, 2 stays pending.
            for (auto it = written.cbegin(); it != written.cend(); ++it)
                if (!m_pending.contains(it.key()))
                    m_pending.insert(it.key(), it.value());
            m_pendingRemoveAll = m_pendingRemoveAll || writtenRemoveAll;
            m_writing = false;
        }
        // Kept aside at quit as the keys changed since the file was read, so they land over nothing newer.
        QJsonObject before;
        for (auto it = disk.values.cbegin(); it != disk.values.cend(); ++it)
            before.insert(it.key(), toJson(it.value()));
        UnsavedWrites::shared().failed(
            unsavedKey(), QStringLiteral("settings"), m_filePath, error, [this] { return flush(); },
            UnsavedMerge::diff(UnsavedMerge::objectItems(before), UnsavedMerge::objectItems(object)),
            UnsavedFallback::objectForm);
        return false;
    }
    {
        std::lock_guard lock(m_mutex);
        m_writing = false;
    }
    // Called after m_mutex is released: a receiver of writeSaved on this thread may read settings,
    // which takes that mutex.
    UnsavedWrites::shared().saved(unsavedKey());
    return true;
}

bool UserDefaults::hasUnsavedChanges() const
{
    std::shared_lock lock(m_mutex);
    // m_writing covers the time when flush() has emptied m_pending but the file is not yet
    // replaced.
    return !m_pending.isEmpty() || m_pendingRemoveAll || m_writing;
}

QString UserDefaults::unsavedKey() const
{
    // The path is part of the key, so objects on different files have separate entries in the
    // registry.
    return QStringLiteral("settings:") + m_filePath;
}

void UserDefaults::removeStaleTemporaries()
{
    // A save killed midway leaves its temporary (<file>.XXXXXX); every save runs under the file lock,
    // so none of these belongs to a save in progress (without the lock, none is touched; it is no reason to wait).
    FileLock fileLock(m_filePath, std::chrono::milliseconds(0));
    if (!fileLock.locked())
        return;
    const QFileInfo file(m_filePath);
    // Two forms: <file>.XXXXXX from older versions, .<file>.tmp-XXXXXX from the atomic write.
    static const QRegularExpression temporary(QStringLiteral("^\\.[A-Za-z0-9]{6}$"));
    QDir folder = file.absoluteDir();
    const QString prefix = file.fileName();
    const QString hidden = QLatin1Char('.') + prefix + QStringLiteral(".tmp-");
    for (const QString& name :
        folder.entryList({ prefix + QStringLiteral(".*"), hidden + QLatin1Char('*') }, QDir::Files | QDir::Hidden)) {
        // Both forms need exactly six characters at the end. For defaults.json,
        // defaults.json.Ab12Cd is stale, while defaults.json.lock has four after the dot and
        // stays.
        const bool stale = name.startsWith(hidden) ? name.size() == hidden.size() + 6
                                                   : temporary.match(QStringView(name).mid(prefix.size())).hasMatch();
        if (stale && folder.remove(name))
            qv::log(QStringLiteral("defaults: rimosso file temporaneo rimasto: ") + name);
    }
}

QVariant UserDefaults::lookup(const QString& key) const
{
    // Comes before the lock because refresh() takes m_mutex itself, exclusively when it reloads.
    refresh();
    std::shared_lock lock(m_mutex);
    return m_values.value(key);
}

bool UserDefaults::contains(const QString& key) const
{
    return lookup(key).isValid();
}

QVariant UserDefaults::object(const QString& key) const
{
    return lookup(key);
}

bool UserDefaults::set(const QString& key, const QVariant& value)
{
    if (!value.isValid()) {
        remove(key);
        return true;
    }
    // Normalise through JSON so a read returns what a restart would.
    const QVariant stored = fromJson(toJson(value));
    {
        std::lock_guard lock(m_mutex);
        // m_values lets reads see the change at once; m_pending carries it through the fresh read
        // in flush() and through reloads.
        m_values.insert(key, stored);
        m_pending.insert(key, stored);
    }
    const bool written = flush();
    // Emitted with no lock held, so a receiver can read the setting, and also after a failed
    // write, since the value in memory has changed.
    Q_EMIT changed(key);
    return written;
}

bool UserDefaults::setIfSaved(const QString& key, const QVariant& value)
{
    refresh();
    QVariant before;
    // Three cases are kept apart: no pending change, a pending value, and a pending removal (an
    // optional that holds an invalid QVariant). With 1 on disk and 2 pending, a failed attempt to
    // store 3 goes back to 2 in both maps.
    std::optional<QVariant> pendingBefore;
    {
        std::shared_lock lock(m_mutex);
        before = m_values.value(key);
        if (m_pending.contains(key))
            pendingBefore = m_pending.value(key);
    }
    if (set(key, value))
        return true;
    {
        std::lock_guard lock(m_mutex);
        if (pendingBefore)
            m_pending.insert(key, *pendingBefore);
        else
            m_pending.remove(key);
        if (before.isValid())
            m_values.insert(key, before);
        else
            m_values.remove(key);
    }
    // set() has already announced the new value, so receivers need a second signal to read the
    // restored one.
    Q_EMIT changed(key);
    return false;
}

void UserDefaults::remove(const QString& key)
{
    // Loads the current file first, so that a key another process has just added is found and
    // removed.
    refresh();
    {
        std::lock_guard lock(m_mutex);
        // For an absent key nothing is queued, written or signalled.
        if (!m_values.remove(key))
            return;
        m_pending.insert(key, QVariant());
    }
    flush();
    Q_EMIT changed(key);
}

void UserDefaults::removeAll()
{
    refresh();
    QStringList removed;
    {
        std::lock_guard lock(m_mutex);
        // The names are taken before the map is cleared, since each needs its signal after the
        // flush.
        removed = m_values.keys();
        m_values.clear();
        // Earlier changes must go: withPending() applies m_pending after the full removal, so they
        // would bring their keys back.
        m_pending.clear();
        // Stands for the whole file, so it also covers keys that another process adds between the
        // refresh above and the write.
        m_pendingRemoveAll = true;
    }
    flush();
    for (const auto& key : removed)
        Q_EMIT changed(key);
}

QStringList UserDefaults::keys() const
{
    refresh();
    std::shared_lock lock(m_mutex);
    return m_values.keys();
}

bool UserDefaults::toBool(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (isNumber(value))
        return value.toDouble() != 0.0;
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        if (text.compare(QStringLiteral("yes"), Qt::CaseInsensitive) == 0
            || text.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0)
            return true;
        // Other text counts by its leading number: "1" and "2x" are true; "0", "no" and "on" are
        // false.
        return leadingNumber(text) != 0.0;
    }
    return false;
}

qint64 UserDefaults::toInteger(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    // The cast cuts the fraction off towards zero: 3.9 gives 3 and -3.9 gives -3.
    if (isNumber(value))
        return qint64(value.toDouble());
    if (value.typeId() == QMetaType::QString)
        return qint64(leadingNumber(value.toString()));
    return 0;
}

double UserDefaults::toDouble(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1.0 : 0.0;
    if (isNumber(value))
        return value.toDouble();
    // Unlike toInteger(), this keeps the fraction: "2.5kg" gives 2.5.
    if (value.typeId() == QMetaType::QString)
        return leadingNumber(value.toString());
    return 0.0;
}

bool UserDefaults::boolValue(const QString& key) const
{
    // An absent key yields an invalid QVariant, which matches none of the types tested, so the
    // result is false; the two readers below give 0 in the same way.
    return toBool(object(key));
}
qint64 UserDefaults::integerValue(const QString& key) const
{
    return toInteger(object(key));
}
double UserDefaults::doubleValue(const QString& key) const
{
    return toDouble(object(key));
}

std::optional<QString> UserDefaults::stringValue(const QString& key) const
{
    const QVariant value = object(key);
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    // Numbers are answered as text but bools are not: 5 gives "5", true gives no value.
    if (isNumber(value))
        return value.toString();
    return std::nullopt;
}

std::optional<QStringList> UserDefaults::stringArray(const QString& key) const
{
    const QVariant value = object(key);
    if (value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QStringList strings;
    for (const auto& element : value.toList()) {
        // One element that is not text voids the whole answer, so a caller does not get a
        // shortened list. An empty array gives an empty list, which differs from no value.
        if (element.typeId() != QMetaType::QString)
            return std::nullopt;
        strings.append(element.toString());
    }
    return strings;
}

std::optional<QVariantMap> UserDefaults::dictionary(const QString& key) const
{
    const QVariant value = object(key);
    // An object holding just the date tag was read as a date, so it gives no map here.
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return value.toMap();
}

std::optional<QDateTime> UserDefaults::date(const QString& key) const
{
    const QVariant value = object(key);
    // fromJson() has already turned tagged objects into dates, so plain text that looks like a
    // date gives no value.
    if (value.typeId() != QMetaType::QDateTime)
        return std::nullopt;
    return value.toDateTime();
}
