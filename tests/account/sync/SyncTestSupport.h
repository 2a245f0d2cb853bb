/*
 * Feeds the sync tests predictable sessions and lets them wait on, or hold back, asynchronous
 * work. The session builders derive their data from a number, so expected values can be worked out
 * in the test. A flush is turned into a blocking call through a promise, while the held transport
 * stores each request with its completion until the test answers it by index. A mutex guards that
 * list because requests may arrive from another thread.
 */
#pragma once

#include "account/sync/SyncSession.h"
#include "account/sync/SyncTransport.h"

#include "account/sync/SessionSyncUploader.h"

#include <QDateTime>
#include <QList>
#include <QTimeZone>

#include <future>
#include <mutex>

// A session with readable fields, its id "S-<n>".
inline SyncSession testSession(int n)
{
    SyncSession s;
    s.id = QStringLiteral("S-%1").arg(n);
    // A higher n also means a later time: n = 90 gives 09:16:30.
    s.timestamp = QDateTime(QDate(2025, 3, 1), QTime(9, 15, 0), QTimeZone::utc()).addSecs(n);
    s.rawWhisper = QStringLiteral("ciao mondo %1").arg(n);
    s.finalText = QStringLiteral("Ciao mondo %1.").arg(n);
    s.appBundleID = QStringLiteral("org.gnome.TextEditor");
    s.appName = QStringLiteral("Editor");
    s.locale = QStringLiteral("it_IT");
    s.appVersion = QStringLiteral("1.2.3");
    return s;
}

// Numbers run from from to from + count - 1: (3, 2) gives S-3 and S-4. A count of zero or less
// gives an empty list.
inline QList<SyncSession> testSessions(int from, int count)
{
    QList<SyncSession> list;
    for (int n = from; n < from + count; ++n)
        list.append(testSession(n));
    return list;
}

// Requests a flush and waits for its outcome (sent, remaining).
inline std::pair<int, int> flushAndWait(SessionSyncUploader& uploader)
{
    // The callback shares ownership, so a flush that ends after the wait below has given up still
    // finds a live promise.
    auto promise = std::make_shared<std::promise<std::pair<int, int>>>();
    auto future = promise->get_future();
    uploader.flush([promise](int sent, int remaining) { promise->set_value({ sent, remaining }); });
    if (future.wait_for(std::chrono::seconds(120)) != std::future_status::ready)
        return { -1, -1 };
    return future.get();
}

// A transport that holds every request until the test answers it, and keeps a transcript.
class HeldTransport final : public SyncTransport {
public:
    struct Request {
        QByteArray method;
        QUrl url;
        QByteArray body;
        QString token;
        Completion completion;
    };

    void post(const QUrl& url, const QByteArray& body, const QString& token, Completion completion) override
    {
        std::lock_guard lock(m_mutex);
        m_requests.append({ "POST", url, body, token, std::move(completion) });
    }
    void del(const QUrl& url, const QString& token, Completion completion) override
    {
        std::lock_guard lock(m_mutex);
        m_requests.append({ "DELETE", url, {}, token, std::move(completion) });
    }
    [[nodiscard]] int count() const
    {
        std::lock_guard lock(m_mutex);
        return int(m_requests.size());
    }
    [[nodiscard]] Request request(int index) const
    {
        std::lock_guard lock(m_mutex);
        return m_requests.at(index);
    }
    // Answers the request at index (from this thread, as a transport's own thread would).
    void answer(int index, std::optional<int> status, std::optional<QString> error = std::nullopt)
    {
        Completion completion;
        {
            std::lock_guard lock(m_mutex);
            // Copied, not removed, so the indexes of later requests stay put. The call comes after
            // the lock is released: a completion that posts again would otherwise deadlock on this
            // mutex.
            completion = m_requests[index].completion;
        }
        completion(status, error);
    }

private:
    mutable std::mutex m_mutex;
    QList<Request> m_requests;
};
