#pragma once

#include "account/sync/SyncTransport.h"

#include <chrono>
#include <memory>

class DispatchQueue;

// The production transport: each request runs on the session's serial transfer queue through
// HttpClient, with the given whole-transfer time-out; its completion runs on that queue.
class URLSessionSyncTransport final : public SyncTransport {
public:
    // session: the transfer queue; the shared one when none is given.
    explicit URLSessionSyncTransport(
        std::chrono::milliseconds timeout = std::chrono::seconds(20), std::shared_ptr<DispatchQueue> session = {});

    // The transfer queue the shared instances use ("quenvale.sync-session").
    static std::shared_ptr<DispatchQueue> sharedSession();

    void post(const QUrl& url, const QByteArray& body, const QString& token, Completion completion) override;
    void del(const QUrl& url, const QString& token, Completion completion) override;

private:
    void send(QByteArray method, const QUrl& url, const QByteArray& body, const QString& token, Completion completion);

    std::chrono::milliseconds m_timeout;
    std::shared_ptr<DispatchQueue> m_session;
};
