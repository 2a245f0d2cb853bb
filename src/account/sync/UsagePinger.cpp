/*
 * Keeps running usage totals in the settings store and posts them as one JSON report when the UTC
 * day has changed since the last accepted one. Public calls only queue a job; the state lives in a
 * shared Core that the jobs and the transport's answer hold weakly, so the pinger can be destroyed
 * while work is pending. A report goes from ping to the transport and back through settle, which
 * alone lowers the totals and stores the day.
 */
#include "account/sync/UsagePinger.h"

#include "account/sync/ProgramUsageContext.h"
#include "account/sync/SyncTransport.h"
#include "account/sync/URLSessionSyncTransport.h"
#include "core/AppInfo.h"
#include "core/Endpoints.h"
#include "core/Settings.h"
#include "platform/Clock.h"
#include "core/SettingsKeys.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <cmath>
#include <limits>

namespace {
// These are base settings: inScope derives the entry of one account from each, so two accounts on
// the same machine never share a total.
constexpr const IntegerSetting& kDictations = SettingsKeys::usagePendingDictations;
constexpr const IntegerSetting& kSeconds = SettingsKeys::usagePendingSeconds;
constexpr const IntegerSetting& kWords = SettingsKeys::usagePendingWords;
constexpr const TextSetting& kLastDay = SettingsKeys::usageLastPingDay;

// Adds without passing the largest count.
qint64 saturatedAdd(qint64 a, qint64 b)
{
    // The test is made before adding because signed overflow is undefined: with a at the maximum
    // and b at 1, max - b is smaller than a and the maximum is returned. Only positive b is
    // guarded, since the amounts added here are never negative.
    if (b > 0 && a > std::numeric_limits<qint64>::max() - b)
        return std::numeric_limits<qint64>::max();
    return a + b;
}
} // namespace

// Read and changed on its own work queue once the constructor has filled config, so no member
// needs a lock. It must be owned by a shared_ptr, or weak_from_this in ping would give an empty
// pointer.
struct UsagePinger::Core : std::enable_shared_from_this<Core> {
    Config config;
    DispatchQueue work { QStringLiteral("quenvale.usage-pinger") };
    // True from the post until settle. It relies on the transport answering each post: without an
    // answer, later pings would all be turned away.
    bool sending = false;

    qint64 counter(const IntegerSetting& base, const QString& scope) const
    {
        return readSetting(*config.defaults, inScope(base, scope));
    }
    void add(const IntegerSetting& base, qint64 amount)
    {
        // The scope is asked when the queued job runs, not when record was called.
        const auto k = inScope(base, config.context->scope());
        writeSetting(*config.defaults, k, saturatedAdd(readSetting(*config.defaults, k), amount));
    }
    void ping(std::function<void(bool)> completion);
    void settle(const QString& scope, const QString& day, qint64 dictations, qint64 seconds, qint64 words,
        std::optional<int> status, std::optional<QString> error, const std::function<void(bool)>& completion);
};

UsagePinger::UsagePinger(Config config)
    : m_core(std::make_shared<Core>())
{
    if (!config.clock)
        config.clock = &Clock::system();
    if (config.version.isEmpty())
        config.version = appVersion();
    if (!config.context)
        config.context = std::make_shared<NullUsageContext>();
    m_core->config = std::move(config);
}

UsagePinger::~UsagePinger() = default;

UsagePinger::Config UsagePinger::Config::production(std::shared_ptr<const AccountToken> token, UserDefaults& defaults)
{
    Config c;
    c.transport = std::make_shared<URLSessionSyncTransport>(std::chrono::seconds(20));
    c.context = std::make_shared<ProgramUsageContext>(std::move(token), defaults);
    c.url = usageStatsURL();
    c.defaults = &defaults;
    c.clock = &Clock::system();
    c.platform = QStringLiteral("linux");
    c.version = appVersion();
    SlotAudit::check(c.slotInventory());
    return c;
}

SlotInventory UsagePinger::Config::slotInventory() const
{
    // A structured binding of every member: a member added to the configuration must be named here.
    // url, platform and version are values, not slots.
    const auto& [transport, context, url, defaults, clock, platform, version] = *this;
    return SlotInventory("UsagePinger::Config")
        .slot("transport", transport)
        .role("context", context)
        .slot("defaults", defaults)
        .slot("clock", clock);
}

SlotInventory UsagePinger::slotInventory() const
{
    return m_core->config.slotInventory();
}

const UsageContext& UsagePinger::context() const
{
    return *m_core->config.context;
}

QString UsagePinger::dayKey(const QDateTime& date)
{
    // The day is taken after converting to UTC: half past midnight on the 10th, two hours ahead of
    // UTC, gives the 9th.
    const QDate day = date.toTimeZone(QTimeZone::utc()).date();
    return QString::asprintf("%04d-%02d-%02d", day.year(), day.month(), day.day());
}

qint64 UsagePinger::roundedSeconds(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        return 0;
    // Halves go away from zero, so 2.5 becomes 3 and 0.4 becomes 0.
    const double rounded = std::round(seconds);
    // As a double the largest qint64 rounds up to 2^63, which no longer fits. The comparison
    // therefore includes equality, and the cast below only sees values in range.
    if (rounded >= double(std::numeric_limits<qint64>::max()))
        return std::numeric_limits<qint64>::max();
    return qint64(rounded);
}

void UsagePinger::record(qint64 words, double seconds)
{
    // A weak pointer keeps a waiting job from extending the Core's life; once the pinger is gone
    // the job does nothing.
    std::weak_ptr<Core> weak = m_core;
    m_core->work.async([weak, words, seconds] {
        auto core = weak.lock();
        if (!core)
            return;
        core->add(kDictations, 1);
        core->add(kSeconds, roundedSeconds(seconds));
        // A negative word count adds nothing, so a total cannot go down here.
        core->add(kWords, std::max<qint64>(0, words));
    });
}

// If the pinger is destroyed before the job runs, the completion is not called at all.
void UsagePinger::pingIfDue(std::function<void(bool)> completion)
{
    std::weak_ptr<Core> weak = m_core;
    m_core->work.async([weak, completion = std::move(completion)]() mutable {
        if (auto core = weak.lock())
            core->ping(std::move(completion));
    });
}

void UsagePinger::Core::ping(std::function<void(bool)> completion)
{
    const auto done = [&completion](bool ok) {
        if (completion)
            completion(ok);
    };
    // One report at a time: a second one would send the same totals again before the first was
    // subtracted, and both would then be taken off.
    if (sending) {
        done(false);
        return;
    }
    // Scope, day and totals are read once and travel with the report, so settle works on what was
    // sent even if the account or the day changes meanwhile.
    const QString scope = config.context->scope();
    const QString today = dayKey(config.clock->now());
    const QString lastDay = readSetting(*config.defaults, inScope(kLastDay, scope));
    const qint64 dictations = counter(kDictations, scope);
    // The days are compared for equality only, so a clock set back to another day also lets a
    // report go. A day without dictations sends nothing and stores no day.
    if (dictations < 1 || today == lastDay) {
        done(false);
        return;
    }
    const std::optional<QString> token = config.context->token();
    if (!token || token->isEmpty()) {
        qv::log(QStringLiteral("usage-ping: non loggato, rimando (%1 dettature in coda)").arg(dictations));
        done(false);
        return;
    }
    const qint64 seconds = counter(kSeconds, scope);
    const qint64 words = counter(kWords, scope);
    const QJsonObject body {
        { QStringLiteral("dictations"), dictations },
        { QStringLiteral("seconds"), seconds },
        { QStringLiteral("words"), words },
        { QStringLiteral("platform"), config.platform },
        { QStringLiteral("version"), config.version },
        { QStringLiteral("locale"), config.context->locale() },
    };
    // Set before the post, because a transport may answer before post returns.
    sending = true;
    std::weak_ptr<Core> weak = weak_from_this();
    config.transport->post(config.url, QJsonDocument(body).toJson(QJsonDocument::Compact), *token,
        [weak, scope, today, dictations, seconds, words, completion = std::move(completion)](
            std::optional<int> status, std::optional<QString> error) {
            // The answer may arrive on the transport's thread, so it only moves on to the work
            // queue, where the flag and the totals may be touched. If the Core is gone the totals
            // stay stored, unreduced, for a later run.
            auto core = weak.lock();
            if (!core)
                return;
            core->work.async([weak, scope, today, dictations, seconds, words, status, error, completion] {
                if (auto alive = weak.lock())
                    alive->settle(scope, today, dictations, seconds, words, status, error, completion);
            });
        });
}

void UsagePinger::Core::settle(const QString& scope, const QString& day, qint64 dictations, qint64 seconds,
    qint64 words, std::optional<int> status, std::optional<QString> error, const std::function<void(bool)>& completion)
{
    // Cleared on both outcomes, so a failed report can be tried again the same day: its last day
    // is not stored.
    sending = false;
    if (!SyncTransport::succeeded(status, error)) {
        qv::log(QStringLiteral("usage-ping: offline/errore (status ") + SyncTransport::statusText(status)
            + QStringLiteral("), coda intatta"));
        if (completion)
            completion(false);
        return;
    }
    // What was recorded while the report was in flight stays for the next one; the scope is the one
    // the report was sent for, whoever is signed in now.
    const auto lower = [&](const IntegerSetting& base, qint64 sent) {
        // The current total is read again: with 5 sent and 2 recorded in flight, 7 - 5 leaves 2.
        // The floor of 0 covers a total that was lowered in the meantime.
        writeSetting(*config.defaults, inScope(base, scope), std::max<qint64>(0, counter(base, scope) - sent));
    };
    lower(kDictations, dictations);
    lower(kSeconds, seconds);
    lower(kWords, words);
    writeSetting(*config.defaults, inScope(kLastDay, scope), day);
    qv::log(
        QStringLiteral("usage-ping: inviato (%1 dettature, %2s, %3 parole)").arg(dictations).arg(seconds).arg(words));
    if (completion)
        completion(true);
}
