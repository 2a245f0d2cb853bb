#pragma once

#include "platform/FileStamp.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <mutex>
#include <optional>
#include <shared_mutex>

// The program's settings store: one JSON file ($XDG_CONFIG_HOME/Quenvale/defaults.json), shared with
// other processes and hand edits. Every read first reloads the file when it changed on disk; every write
// takes an advisory lock on the file, re-reads it, changes only its own keys and replaces it atomically.
// Safe from any thread. Values are property-list-like: bool,
// integer, double, string, list, map, date. A key is present only when it holds a value; the typed
// readers convert as the settings code expects (numbers and strings to bool, strings to numbers).
class UserDefaults final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UserDefaults)
public:
    explicit UserDefaults(QString filePath, QObject* parent = nullptr);
    ~UserDefaults() override;

    static UserDefaults& standard();
    // Makes standard() read and write another file, for a process that must leave the user's own
    // untouched (a developer mode on a copy). False once standard() has been made.
    static bool useStandardFile(const QString& filePath);

    [[nodiscard]] bool contains(const QString& key) const;
    // The stored value, or an invalid QVariant when absent.
    [[nodiscard]] QVariant object(const QString& key) const;
    // Writes by name are private (below): everything outside the settings layer writes through a
    // declared key (core/SettingsKeys.h).
    void removeAll();
    [[nodiscard]] QStringList keys() const;

    // Conversions: absent or unconvertible values read as false / 0 / none.
    [[nodiscard]] bool boolValue(const QString& key) const;
    [[nodiscard]] qint64 integerValue(const QString& key) const;
    [[nodiscard]] double doubleValue(const QString& key) const;
    [[nodiscard]] float floatValue(const QString& key) const { return float(doubleValue(key)); }
    // A string, or a number's text; none otherwise.
    [[nodiscard]] std::optional<QString> stringValue(const QString& key) const;
    // A list whose every element is a string; none otherwise.
    [[nodiscard]] std::optional<QStringList> stringArray(const QString& key) const;
    [[nodiscard]] std::optional<QVariantMap> dictionary(const QString& key) const;
    [[nodiscard]] std::optional<QDateTime> date(const QString& key) const;

    // The same conversions on a value already read.
    static bool toBool(const QVariant& value);
    static qint64 toInteger(const QVariant& value);
    static double toDouble(const QVariant& value);

    QString filePath() const { return m_filePath; }
    // Told by the account change (core's handleAccountChange) once the per-account values and folders have moved
    // to the account signed in now; announces accountSwitched.
    void announceAccountSwitched() { Q_EMIT accountSwitched(); }
    // Changes made here that the file does not hold yet (its last write failed).
    [[nodiscard]] bool hasUnsavedChanges() const;

Q_SIGNALS:
    // Emitted on the writing thread after the change is stored.
    void changed(const QString& key);
    // The signed-in account changed and what is kept for it is in place: a per-account value now reads the new
    // account's. Emitted on the main thread, after the changes of the identity's own keys.
    void accountSwitched();

private:
    // The settings layer's writes by name (UserDefaultsByName.h).
    friend class UserDefaultsByName;

    // Stores a value; an invalid QVariant removes the key. False when the file could not be written:
    // the value then lives in memory and is written by the next write or by the retries of UnsavedWrites.
    bool set(const QString& key, const QVariant& value);
    // Stores a value only when the file takes it: otherwise the key keeps what it held, in memory
    // too, and nothing is left to be written later. For a change the user is told failed.
    bool setIfSaved(const QString& key, const QVariant& value);
    void remove(const QString& key);

    enum class FileState { absent, read, unreadable, unparsable };
    struct Disk {
        FileState state = FileState::absent;
        QVariantMap values;
        QString error;
        int code = 0; // errno of a file that could not be opened
    };

    [[nodiscard]] Disk readDisk() const;
    // Reloads when the file changed since the values were last taken from it.
    void refresh() const;
    // Applies the values read from disk plus the changes not yet written.
    void adopt(const Disk& disk, const FileStamp& stamp) const;
    // The values with the changes not yet written applied; the caller holds m_mutex.
    [[nodiscard]] QVariantMap withPending(QVariantMap values) const;
    // Writes every change not yet written: under the file lock, on top of what the file holds now.
    bool flush();
    void removeStaleTemporaries();
    [[nodiscard]] QString unsavedKey() const;
    [[nodiscard]] QVariant lookup(const QString& key) const;

    QString m_filePath;
    // Guards the values and the pending changes; held only for map work, never during file I/O,
    // so readers never wait for a write to reach the disk.
    mutable std::shared_mutex m_mutex;
    mutable QVariantMap m_values;
    mutable FileStamp m_stamp;
    mutable bool m_unreadable = false;
    // Changes made here and not yet in the file (an invalid value is a removal).
    QVariantMap m_pending;
    bool m_pendingRemoveAll = false;
    // Changes taken out of m_pending for a write that has not ended yet: they are not saved until it has.
    bool m_writing = false;
    // One reload and one write at a time, so a slow reload never overwrites a newer one.
    mutable std::mutex m_reloadMutex;
    std::mutex m_writeMutex;
};
