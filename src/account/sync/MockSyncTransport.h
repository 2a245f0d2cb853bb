#pragma once

#include "account/sync/SyncTransport.h"

#include <QList>

#include <mutex>

// A transport that answers every request itself, at once on the calling thread, and counts what it saw
// (the sync self-test's stand-in for the network).
class MockSyncTransport final : public SyncTransport {
public:
    struct Result {
        std::optional<int> status;
        std::optional<QString> error;
    };

    explicit MockSyncTransport(Result fallback = { 200, std::nullopt }, QList<Result> scripted = {});

    void post(const QUrl& url, const QByteArray& body, const QString& token, Completion completion) override;
    void del(const QUrl& url, const QString& token, Completion completion) override;

    // The first scripted result, else the fall-back.
    Result nextResult();
    [[nodiscard]] int postCount() const;
    [[nodiscard]] int deleteCount() const;
    [[nodiscard]] int sessionsSeen() const;
    [[nodiscard]] std::optional<QByteArray> lastBody() const;

private:
    mutable std::mutex m_lock;
    QList<Result> m_scripted;
    Result m_fallback;
    int m_postCount = 0;
    int m_deleteCount = 0;
    int m_sessionsSeen = 0;
    std::optional<QByteArray> m_lastBody;
};
