#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <mutex>
#include <shared_mutex>
#include <optional>

// The program's settings store: one JSON file ($XDG_CONFIG_HOME/Quenvale/defaults.json), read once,
// written atomically on every change, safe from any thread. Values are property-list-like: bool,
// integer, double, string, list, map, date. A key is present only when it holds a value; the typed
// readers convert as the settings code expects (numbers and strings to bool, strings to numbers).
class UserDefaults final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UserDefaults)
public:
    explicit UserDefaults(QString filePath, QObject* parent = nullptr);

    static UserDefaults& standard();

    [[nodiscard]] bool contains(const QString& key) const;
    // The stored value, or an invalid QVariant when absent.
    [[nodiscard]] QVariant object(const QString& key) const;
    // Stores a value; an invalid QVariant removes the key.
    void set(const QString& key, const QVariant& value);
    void remove(const QString& key);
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

Q_SIGNALS:
    // Emitted on the writing thread after the change is stored.
    void changed(const QString& key);

private:
    void load();
    void save();

    QString m_filePath;
    // Reads share the lock, so settings reads from many threads do not queue behind each other.
    mutable std::shared_mutex m_mutex;
    QVariantMap m_values;
};
