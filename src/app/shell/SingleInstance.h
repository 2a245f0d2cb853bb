#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

class QLocalServer;
class QLockFile;

// One running copy per user session: a lock file in the runtime folder names the running copy's pid,
// and a local socket beside it lets a second start hand over the deep links it was opened with.
class SingleInstance final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)
public:
    enum class Claim {
        primary, // this process runs the program and listens for later starts
        otherRunning, // another copy holds the lock; otherPid() names it
        unchecked, // the folder could not be used (or is not private): run without the check
    };

    // folder: $XDG_RUNTIME_DIR normally; defaultFolder() picks it.
    explicit SingleInstance(QString folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    [[nodiscard]] static QString defaultFolder();

    [[nodiscard]] Claim claim();
    [[nodiscard]] qint64 otherPid() const { return m_otherPid; }
    // From a second start: gives the links to the running copy (none: asks it to show itself). False when it
    // could not be reached in time.
    [[nodiscard]] bool handOver(
        const QStringList& urls, std::chrono::milliseconds deadline = std::chrono::seconds(3)) const;

    [[nodiscard]] QString lockPath() const;
    [[nodiscard]] QString socketPath() const;

Q_SIGNALS:
    // In the running copy, on the main thread: links a later start handed over, in their order.
    void urlsReceived(const QStringList& urls);
    // In the running copy: a later start without links (the Linux form of reopening the program).
    void reopenRequested();

private:
    // Creates the folder owner-only; false (and a log line) when it is not a folder of this user closed to others.
    [[nodiscard]] bool folderIsPrivate() const;
    void listen();
    void acceptConnection();

    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    qint64 m_otherPid = 0;
};
