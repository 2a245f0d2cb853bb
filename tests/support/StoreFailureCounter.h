#pragma once

#include "platform/UnsavedWrites.h"

#include <QObject>
#include <QString>

#include <atomic>

// Counts UnsavedWrites' signals that one store's file could not be written (what the shell shows the user), heard
// on whichever thread the store reports on.
class StoreFailureCounter final {
public:
    StoreFailureCounter(const QString& store, const QString& path)
    {
        QObject::connect(
            &UnsavedWrites::shared(), &UnsavedWrites::writeFailed, &m_context,
            [this, store, path](const QString& failedStore, const QString& failedPath, const FileError&) {
                if (failedStore == store && failedPath == path)
                    ++m_count;
            },
            Qt::DirectConnection);
    }
    StoreFailureCounter(const StoreFailureCounter&) = delete;
    StoreFailureCounter& operator=(const StoreFailureCounter&) = delete;

    [[nodiscard]] int count() const { return m_count.load(); }

private:
    std::atomic<int> m_count { 0 };
    QObject m_context; // last: its end disconnects before the count goes
};
