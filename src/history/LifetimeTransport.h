#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

// How the lifetime syncer reaches the statistics service. Completions arrive on the transport's own thread.
class LifetimeTransport {
public:
    virtual ~LifetimeTransport() = default;
    // status is absent when no HTTP response came; error describes a transport failure.
    using PostCompletion = std::function<void(std::optional<int> status, std::optional<QString> error)>;
    using GetCompletion
        = std::function<void(std::optional<QByteArray> data, std::optional<int> status, std::optional<QString> error)>;

    virtual void post(const QUrl& url, const QByteArray& body, const QString& token, PostCompletion done) = 0;
    virtual void get(const QUrl& url, const QString& token, GetCompletion done) = 0;
};

// The transport over HTTP: one blocking request at a time on its own queue, with a time-out.
class HttpLifetimeTransport final : public LifetimeTransport {
public:
    explicit HttpLifetimeTransport(double timeoutSeconds = 20);
    ~HttpLifetimeTransport() override;

    void post(const QUrl& url, const QByteArray& body, const QString& token, PostCompletion done) override;
    void get(const QUrl& url, const QString& token, GetCompletion done) override;
    // Waits until every request queued so far has completed (tests).
    void drain();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
