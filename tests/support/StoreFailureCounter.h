#pragma once

#include "platform/NotificationCenter.h"
#include "platform/UnsavedWrites.h"

#include <QString>

#include <atomic>

// Counts the notices UnsavedWrites posts when one store's file could not be written (what the shell shows the
// user), from whichever thread the store reports on.
class StoreFailureCounter final {
public:
    StoreFailureCounter(const QString& store, const QString& path)
        : m_id(NotificationCenter::shared().observe(
            UnsavedWrites::failedNotification, nullptr,
            [this, store, path](const NotificationCenter::Payload& payload) {
                if (payload.value(QStringLiteral("store")).toString() == store
                    && payload.value(QStringLiteral("path")).toString() == path)
                    ++m_count;
            },
            NotificationCenter::Delivery::poster))
    {
    }
    ~StoreFailureCounter() { NotificationCenter::shared().remove(m_id); }
    StoreFailureCounter(const StoreFailureCounter&) = delete;
    StoreFailureCounter& operator=(const StoreFailureCounter&) = delete;

    [[nodiscard]] int count() const { return m_count.load(); }

private:
    std::atomic<int> m_count { 0 }; // before m_id: a notice may arrive while the observer is being added
    NotificationCenter::ObserverId m_id;
};
