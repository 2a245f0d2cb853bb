/*
 * Turns a request into one short line, first from the cache or local rules, then where allowed
 * from the backend. makeKey reduces the request to kind, digest and language, and the text of that
 * key indexes both the cache and the table of running requests, so equal requests share one
 * network call. fetchAgentSummary starts a detached worker that runs performSummaryFetch and hands
 * the outcome back to the main thread. There complete removes the running entry, then fills the
 * cache, starts a cooldown or just logs.
 */
#include "agent/bridge/AgentSummaryClient.h"

#include "agent/bridge/Graphemes.h"
#include "core/Endpoints.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/MainThread.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>

#include <thread>

namespace {
QString keyText(const AgentSummaryClient::Key& key)
{
    return agentSummaryKindRawValue(key.kind) + QLatin1Char('|') + key.digest + QLatin1Char('|') + key.lang;
}
} // namespace

AgentSummaryClient::AgentSummaryClient(std::shared_ptr<const AgentSummaryContext> context,
    std::shared_ptr<const AgentSummaryTransport> transport, QObject* parent)
    : QObject(parent)
    , m_context(std::move(context))
    , m_transport(std::move(transport))
{
    if (!m_context) {
        // No account token until the start hands one over: the network is then skipped.
        m_context = std::make_shared<NullAgentSummaryContext>();
        qv::log(QStringLiteral("AGENT riassunti: senza context, restano locali"));
    }
    // performSummaryFetch gets this dereferenced on the worker without a check, so it must not
    // stay null.
    if (!m_transport)
        m_transport = std::make_shared<NullAgentSummaryTransport>();
    // The leading :: picks the global function; without it the name would mean the member being
    // set.
    apiBaseURL = ::apiBaseURL().toString();
}

AgentSummaryClient::~AgentSummaryClient() = default;

QDateTime AgentSummaryClient::now() const
{
    return clock ? clock->now() : Clock::system().now();
}

QString AgentSummaryClient::normalizedSummaryLanguage(const QString& text)
{
    QString trimmed = text;
    while (!trimmed.isEmpty() && (trimmed.front() == QLatin1Char(' ') || trimmed.front() == QLatin1Char('\t')))
        trimmed.remove(0, 1);
    while (!trimmed.isEmpty() && (trimmed.back() == QLatin1Char(' ') || trimmed.back() == QLatin1Char('\t')))
        trimmed.chop(1);
    // Only the first part counts, cut to two letters: "en-US" gives "en", "IT_it" gives "it" and
    // "eng" gives "en". An empty text or a single letter falls back to "it".
    const QStringList pieces = trimmed.toLower().split(QRegularExpression(QStringLiteral("[-_]")), Qt::SkipEmptyParts);
    QString letters;
    if (!pieces.isEmpty())
        for (const QChar c : pieces.first())
            if (c.isLetter())
                letters += c;
    return letters.size() < 2 ? QStringLiteral("it") : letters.left(2);
}

AgentSummaryClient::Key AgentSummaryClient::makeKey(const AgentSummaryRequest& request) const
{
    Key key;
    key.kind = request.kind;
    key.lang = normalizedSummaryLanguage(request.lang.value_or(m_context->language()));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(request.text.toUtf8());
    // The zero byte marks where the text ends: text "ab" with tool "c" must not hash like text "a"
    // with tool "bc". Options are set apart the same way.
    hash.addData(QByteArray(1, '\0'));
    if (request.tool)
        hash.addData(request.tool->toUtf8());
    if (request.options)
        for (const QString& option : *request.options) {
            hash.addData(QByteArray(1, '\0'));
            hash.addData(option.toUtf8());
        }
    // 16 bytes of the hash become the 32 hex digits of the digest.
    key.digest = QString::fromLatin1(hash.result().left(16).toHex());
    return key;
}

QByteArray AgentSummaryClient::requestBody(const AgentSummaryRequest& request, const QString& lang)
{
    QJsonObject body;
    body.insert(QStringLiteral("kind"), agentSummaryKindRawValue(request.kind));
    // The limits apply only to what is sent. makeKey hashes the full text and all options, so
    // requests that differ beyond the cut still have separate keys.
    body.insert(QStringLiteral("text"), Graphemes::leftOf(request.text, 20000));
    if (request.tool)
        body.insert(QStringLiteral("tool"), *request.tool);
    // An empty list is left out like a missing one; of eight options the first six are sent.
    if (request.options && !request.options->isEmpty())
        body.insert(QStringLiteral("options"), QJsonArray::fromStringList(request.options->mid(0, 6)));
    body.insert(QStringLiteral("lang"), lang);
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

std::optional<QString> AgentSummaryClient::cached(const Key& key) const
{
    const auto it = m_cache.constFind(keyText(key));
    if (it == m_cache.constEnd())
        return std::nullopt;
    return *it;
}

std::shared_ptr<AgentSummaryClient::Task> AgentSummaryClient::fetchAgentSummary(
    const AgentSummaryRequest& request, Completion completion)
{
    requireMainThread("AgentSummaryClient::fetchAgentSummary");
    const Key key = makeKey(request);
    const QString text = keyText(key);
    // A hit is final: one call of completion, no Task and no request.
    if (const auto hit = cached(key)) {
        completion(*hit);
        return nullptr;
    }
    const QString localText
        = LocalAgentSummaries::localAgentSummary(request.kind, request.text, request.tool, key.lang);
    // Called before any of the network checks, so each early return below still leaves the caller
    // with a text.
    completion(localText);
    if (request.kind == AgentSummaryKind::permission)
        return nullptr;
    // The cooldown covers every key, not just the one that caused it, and ends by itself once the
    // time has passed.
    if (m_cooldownUntil && now() < *m_cooldownUntil)
        return nullptr;
    const auto token = m_context->token();
    if (!token || token->isEmpty())
        return nullptr;
    // The same key is already on its way: this caller joins its listeners and shares its Task, and
    // no second request goes out.
    if (const auto it = m_inFlight.find(text); it != m_inFlight.end()) {
        it->listeners.append(std::move(completion));
        return it->task;
    }
    const QUrl url(apiBaseURL + QStringLiteral("/api/agent/summary"));
    // An address without a scheme can still count as valid in QUrl, hence the separate check.
    if (apiBaseURL.isEmpty() || !url.isValid() || url.scheme().isEmpty())
        return nullptr;

    HttpRequest http;
    http.method = "POST";
    http.url = url;
    http.headers = { { "Content-Type", "application/json" }, { "Authorization", "Bearer " + token->toUtf8() } };
    http.body = requestBody(request, key.lang);
    // Seconds to milliseconds: 6 becomes 6000, and a negative value becomes 0. The connect timeout
    // is then capped so that it doesn't exceed the whole.
    http.timeout = std::chrono::milliseconds(qint64(std::max(timeout, 0.0) * 1000.0));
    http.connectTimeout = std::min(http.connectTimeout, http.timeout);
    ++m_networkRequests;
    auto task = std::make_shared<Task>(Task { QUuid::createUuid() });
    // complete drops a result that has no entry here, so the entry goes in before the worker
    // starts.
    m_inFlight.insert(text, InFlight { task, { std::move(completion) } });

    QPointer<AgentSummaryClient> self(this);
    const QUuid id = task->id;
    // The detached thread can outlast the client. It therefore carries copies and its own share of
    // the transport, and the client is looked at again through self on the main thread before
    // complete runs.
    std::thread([self, http, key, id, localText, send = m_transport] {
        const Outcome outcome = performSummaryFetch(*send, http);
        onMain(self.data(), [self, key, id, localText, outcome] {
            if (self)
                self->complete(key, id, localText, outcome);
        });
    }).detach();
    return task;
}

// Static because it runs on the worker: it sees only its arguments and none of the client's
// main-thread state.
AgentSummaryClient::Outcome AgentSummaryClient::performSummaryFetch(
    const AgentSummaryTransport& transport, const HttpRequest& request)
{
    Outcome outcome;
    const HttpResult result = transport.perform(request);
    if (result.error == HttpError::cancelled) {
        outcome.kind = Outcome::Kind::cancelled;
        return outcome;
    }
    // A status of 0 means no HTTP reply came, even if no error was set.
    if (result.error != HttpError::none || result.response.status == 0) {
        outcome.kind = Outcome::Kind::failed;
        return outcome;
    }
    // Parsed before the status is checked, because a refusal can carry its reason in "error",
    // which complete needs for a 429.
    const QJsonDocument reply = QJsonDocument::fromJson(result.response.body);
    const QJsonObject object = reply.object();
    const bool decoded = reply.isObject();
    if (result.response.status != 200) {
        outcome.kind = Outcome::Kind::badStatus;
        outcome.status = result.response.status;
        if (decoded && object.value(QStringLiteral("error")).isString())
            outcome.error = object.value(QStringLiteral("error")).toString();
        return outcome;
    }
    if (decoded && object.value(QStringLiteral("summary")).isString()) {
        outcome.kind = Outcome::Kind::ok;
        outcome.summary = object.value(QStringLiteral("summary")).toString();
        outcome.fallback = object.value(QStringLiteral("fallback")).toBool(false);
        return outcome;
    }
    // A 200 without a text "summary" counts as failed: nothing is cached, so the next equal
    // request asks again.
    outcome.kind = Outcome::Kind::failed;
    return outcome;
}

void AgentSummaryClient::complete(const Key& key, const QUuid& id, const QString& localText, const Outcome& outcome)
{
    const QString text = keyText(key);
    const auto it = m_inFlight.find(text);
    // The ID check drops a result that belongs to an earlier request for the same key.
    if (it == m_inFlight.end() || it->task->id != id)
        return;
    // Copied and erased before the listeners run, so one that fetches the same key again doesn't
    // join a finished request.
    const InFlight entry = *it;
    m_inFlight.erase(it);
    switch (outcome.kind) {
    case Outcome::Kind::ok: {
        const QString cleaned = LocalAgentSummaries::notchDigest(outcome.summary);
        // A line that is empty after shaping, or that the backend marks as fallback, gives way to
        // the local text.
        const QString chosen = cleaned.isEmpty() || outcome.fallback ? localText : cleaned;
        // Stored even when it is the local text, which spares a second request, and before the
        // listeners run, so they already hit the cache.
        store(key, chosen);
        // The listeners already have the local text, so they are called again only for a different
        // one.
        if (chosen != localText)
            for (const Completion& listener : entry.listeners)
                listener(chosen);
        break;
    }
    case Outcome::Kind::badStatus: {
        qv::log(QStringLiteral("notch agenti: riassunto cloud non disponibile (HTTP %1%2) — resta il locale")
                    .arg(outcome.status)
                    .arg(outcome.error ? QLatin1Char(' ') + *outcome.error : QString()));
        // A 400 or 413 concerns this request alone, so its local text is cached and it isn't sent
        // again. A 401 pauses all requests for 300 seconds, a 429 for 60, or for 3600 with
        // "daily_cap": refused at 10:00, the next goes out from 11:00. Other statuses leave cache
        // and cooldown as they are.
        if (outcome.status == 400 || outcome.status == 413)
            store(key, localText);
        else if (outcome.status == 401)
            m_cooldownUntil = now().addSecs(300);
        else if (outcome.status == 429)
            m_cooldownUntil = now().addSecs(outcome.error == QStringLiteral("daily_cap") ? 3600 : 60);
        break;
    }
    case Outcome::Kind::failed:
        qv::log(QStringLiteral("notch agenti: riassunto cloud fallito (rete/timeout) — resta il locale"));
        break;
    case Outcome::Kind::cancelled:
        break;
    }
}

void AgentSummaryClient::store(const Key& key, const QString& value)
{
    const QString text = keyText(key);
    if (!m_cache.contains(text)) {
        // Holds at most 128 keys: the 129th pushes out the one stored first. Neither reading a key
        // nor storing it again moves it back in the order.
        if (m_cacheOrder.size() >= 128)
            m_cache.remove(m_cacheOrder.takeFirst());
        m_cacheOrder.append(text);
    }
    m_cache.insert(text, value);
}
