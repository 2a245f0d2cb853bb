// What the registry of unsaved stores tells the shell: one signal per first failure, per recovery, per file set aside
// and per file it cannot read, with what the notice needs, heard on the thread the store reports from.
#include "platform/UnsavedWrites.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cerrno>
#include <mutex>
#include <thread>

namespace {

// Every signal of one registry, as "signal store path detail" lines.
class Transcript {
public:
    explicit Transcript(UnsavedWrites& registry)
    {
        const auto line = [this](const char* what, const QString& store, const QString& path, const QString& detail) {
            std::lock_guard lock(m_mutex);
            m_lines << QStringLiteral("%1 %2 %3 %4").arg(QLatin1String(what), store, path, detail);
        };
        QObject::connect(
            &registry, &UnsavedWrites::writeFailed, &m_context,
            [line](const QString& store, const QString& path, const FileError& error) {
                line("failed", store, path, QString::number(error.code));
            },
            Qt::DirectConnection);
        QObject::connect(
            &registry, &UnsavedWrites::writeSaved, &m_context,
            [line](const QString& store, const QString& path) { line("saved", store, path, QString()); },
            Qt::DirectConnection);
        QObject::connect(
            &registry, &UnsavedWrites::fileSetAside, &m_context,
            [line](const QString& store, const QString& path, const QString& copy) { line("aside", store, path, copy); },
            Qt::DirectConnection);
        QObject::connect(
            &registry, &UnsavedWrites::fileUnreadable, &m_context,
            [line](const QString& store, const QString& path, const FileError& error) {
                line("unreadable", store, path, QString::number(error.code));
            },
            Qt::DirectConnection);
    }
    [[nodiscard]] QStringList lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_lines;
    QObject m_context; // last: its end disconnects before the lines go
};

} // namespace

TEST(UnsavedWritesSignals, EachNoticeIsSignalledOnceWithWhatTheShellTellsTheUser)
{
    UnsavedWrites registry;
    const Transcript heard(registry);
    const FileError full { QStringLiteral("No space left on device"), ENOSPC };
    const FileError denied { QStringLiteral("Permission denied"), EACCES };
    // From a store's own thread, as the stores report.
    std::thread([&] {
        registry.failed(QStringLiteral("history:1"), QStringLiteral("history"), QStringLiteral("/d/history.jsonl"),
            full, {});
        registry.failed(QStringLiteral("history:1"), QStringLiteral("history"), QStringLiteral("/d/history.jsonl"),
            full, {});
    }).join();
    registry.saved(QStringLiteral("history:1"));
    registry.saved(QStringLiteral("history:1"));
    registry.setAside(QStringLiteral("settings"), QStringLiteral("/c/defaults.json"), QStringLiteral("/c/defaults.bad"));
    registry.unreadable(QStringLiteral("settings"), QStringLiteral("/c/defaults.json"), denied);
    registry.unreadable(QStringLiteral("settings"), QStringLiteral("/c/defaults.json"), denied);
    EXPECT_EQ(heard.lines(),
        (QStringList { QStringLiteral("failed history /d/history.jsonl %1").arg(ENOSPC),
            QStringLiteral("saved history /d/history.jsonl "),
            QStringLiteral("aside settings /c/defaults.json /c/defaults.bad"),
            QStringLiteral("unreadable settings /c/defaults.json %1").arg(EACCES) }));
}
