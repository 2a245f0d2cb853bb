#pragma once

#include "agent/bridge/AgentSummaryContext.h"
#include "agent/bridge/AgentSummaryTransport.h"
#include "agent/bridge/LocalAgentSummaries.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class Clock;

struct AgentSummaryRequest {
    AgentSummaryKind kind = AgentSummaryKind::done;
    QString text;
    std::optional<QString> tool;
    std::optional<QStringList> options;
    std::optional<QString> lang;
    bool operator==(const AgentSummaryRequest&) const = default;
};

// One short line for what an agent needs or did: answered at once with a cached or local text;
// for finished work and questions the backend is then asked for a better line, handed to the same
// callback a second time when it differs. Main thread only; the network runs on a worker thread.
class AgentSummaryClient final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AgentSummaryClient)
public:
    struct Key {
        AgentSummaryKind kind = AgentSummaryKind::done;
        QString digest; // 32 lower-case hex digits
        QString lang; // normalised two-letter code
        bool operator==(const Key&) const = default;
    };
    enum class FetchError { timeout, noResponse };
    // The running network request a caller joined; opaque.
    struct Task {
        QUuid id;
    };
    using Completion = std::function<void(const QString&)>;

    // An empty context or transport gets its Null (logged): the summaries stay local.
    explicit AgentSummaryClient(std::shared_ptr<const AgentSummaryContext> context = nullptr,
        std::shared_ptr<const AgentSummaryTransport> transport = nullptr, QObject* parent = nullptr);
    ~AgentSummaryClient() override;

    // Calls completion once before returning; may call it once more later, on the main thread.
    std::shared_ptr<Task> fetchAgentSummary(const AgentSummaryRequest& request, Completion completion);

    static QString normalizedSummaryLanguage(const QString& text);
    Key makeKey(const AgentSummaryRequest& request) const;
    static QByteArray requestBody(const AgentSummaryRequest& request, const QString& lang);

    [[nodiscard]] const AgentSummaryContext& context() const { return *m_context; }
    [[nodiscard]] const AgentSummaryTransport& transport() const { return *m_transport; }

    QString apiBaseURL; // "/api/agent/summary" is appended
    const Clock* clock = nullptr;
    double timeout = 6;

    [[nodiscard]] int networkRequests() const { return m_networkRequests; }
    [[nodiscard]] qsizetype inFlightCount() const { return m_inFlight.size(); }
    [[nodiscard]] std::optional<QString> cached(const Key& key) const;
    [[nodiscard]] std::optional<QDateTime> cooldownUntil() const { return m_cooldownUntil; }

private:
    struct Outcome {
        enum class Kind { ok, badStatus, failed, cancelled };
        Kind kind = Kind::failed;
        QString summary;
        bool fallback = false;
        int status = 0;
        std::optional<QString> error;
    };
    struct InFlight {
        std::shared_ptr<Task> task;
        QList<Completion> listeners;
    };
    QDateTime now() const;
    void complete(const Key& key, const QUuid& id, const QString& localText, const Outcome& outcome);
    void store(const Key& key, const QString& text);
    static Outcome performSummaryFetch(const AgentSummaryTransport& transport, const HttpRequest& request);

    std::shared_ptr<const AgentSummaryContext> m_context;
    std::shared_ptr<const AgentSummaryTransport> m_transport;
    QHash<QString, QString> m_cache; // by key text
    QList<QString> m_cacheOrder;
    QHash<QString, InFlight> m_inFlight;
    std::optional<QDateTime> m_cooldownUntil;
    int m_networkRequests = 0;
};
