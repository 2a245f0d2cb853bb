#pragma once

#include <QSqlDatabase>
#include <QString>

#include <mutex>

// The backend's SQLite store. A Qt connection belongs to the thread that opened it, so each server
// thread opens its own; writes from all of them go through one lock, so none waits on SQLite's busy state.
class Database final {
public:
    explicit Database(QString path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Creates the folder, the file and the tables; false with a message in *error when it cannot.
    [[nodiscard]] bool open(QString* error);
    // This thread's connection.
    [[nodiscard]] QSqlDatabase connection();
    // Held around every statement sequence that must not interleave with another thread's.
    std::mutex& lock() { return m_lock; }
    [[nodiscard]] const QString& path() const { return m_path; }
    // Why the database's disk takes no writes (full, read-only), in the system's words; empty when it does.
    [[nodiscard]] QString storageFault() const;

private:
    QString m_path;
    QString m_prefix;
    std::mutex m_lock;
};
