/*
 * Turns history records and lifetime sums into the figures of the insights screen. computeInsights
 * adds every record to the result and to a Tallies, lets the lifetime sums raise or replace those
 * numbers, and only then derives rates, averages, shares and streaks, since these read the merged
 * tallies. The async variant runs the same function on a worker queue and delivers on the main
 * thread.
 */
#include "history/InsightsComputation.h"

#include "history/DictationMetrics.h"
#include "platform/AppIdentityTable.h"
#include "platform/DispatchQueue.h"
#include "platform/MainThread.h"

#include <QHash>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <map>

namespace {
using Counter = LifetimeStats::Counter;

// The cast drops any fraction, so the duration seconds are read from total() directly instead.
qint64 sumOf(const LifetimeStats& stats, Counter counter)
{
    return qint64(LifetimeStats::total(stats, counter));
}
} // namespace

DayComponents dayComponents(const QDateTime& time, const QTimeZone& zone)
{
    return DayComponents::of(time, zone);
}

namespace {
// Expects a lower-cased id and looks for each keyword anywhere in it. The first group with a match
// wins, so the order of the groups matters: an id containing both "mail" and "teams" is email, not
// work.
InsightsData::AppCategory categoryByKeyword(const QString& id)
{
    using C = InsightsData::AppCategory;
    static const std::pair<C, QStringList> groups[] = {
        { C::messages, { "whatsapp", "telegram", "messages", "imessage", "signal", "messenger" } },
        { C::ai, { "chatgpt", "openai", "claude", "anthropic", "perplexity", "poe", "gemini" } },
        { C::email, { "mail", "outlook", "spark", "airmail", "sparkmail" } },
        { C::work, { "slack", "teams", "discord", "webex", "zoom" } },
        { C::documents, { "word", "pages", "notion", "obsidian", "docs", "textedit", "bear", "craft" } },
    };
    for (const auto& [category, keywords] : groups)
        for (const auto& keyword : keywords)
            if (id.contains(keyword))
                return category;
    return C::other;
}
} // namespace

InsightsData::AppCategory appCategory(const std::optional<QString>& bundleID)
{
    using C = InsightsData::AppCategory;
    if (!bundleID)
        return C::other;
    const QString id = bundleID->toLower();
    // The recorded id is tried first; the table is consulted only when no keyword fits it.
    if (const C direct = categoryByKeyword(id); direct != C::other)
        return direct;
    // Linux applications are recorded by desktop id or window class: ask the identity table which
    // known application they are ("org.gnome.evolution" is mail, "libreoffice-writer" a word processor).
    for (const QString& macId : AppIdentityTable::macBundleIdsFor(id))
        if (const C mapped = categoryByKeyword(macId); mapped != C::other)
            return mapped;
    return C::other;
}

// Sorts the dates, scans them once for the longest run, then walks back from today for the current
// one. With 1, 2, 3, 5 and 6 May and now on 7 May, the longest run is 3; today is absent, so the
// walk counts 6 and 5 May, stops at the 4th and gives { 2, 3 }.
std::pair<qint64, qint64> streaks(const std::set<DayComponents>& days, const QTimeZone& zone, const QDateTime& now)
{
    if (days.empty())
        return { 0, 0 };
    std::vector<QDate> dates;
    for (const auto& day : days)
        if (const QDate date = day.toDate(); date.isValid())
            dates.push_back(date);
    std::sort(dates.begin(), dates.end());
    // A repeated date would fail the next-day test below and reset the run. The sort above is
    // needed here and by the binary search.
    dates.erase(std::unique(dates.begin(), dates.end()), dates.end());
    if (dates.empty())
        return { 0, 0 };
    qint64 longest = 1, run = 1;
    for (size_t i = 1; i < dates.size(); ++i) {
        if (dates[i - 1].addDays(1) == dates[i]) {
            longest = std::max(longest, ++run);
        } else {
            run = 1;
        }
    }
    auto contains = [&](const QDate& d) { return std::binary_search(dates.begin(), dates.end(), d); };
    // Must be the zone the days were counted in: at 23:30 UTC it is already the next day in a zone
    // two hours ahead.
    const QDate today = now.toTimeZone(zone).date();
    // A day with no dictation yet does not end the streak: counting then starts from yesterday. If
    // yesterday is absent too, the loop does not run and the current streak is 0.
    QDate cursor = contains(today) ? today : today.addDays(-1);
    qint64 current = 0;
    while (contains(cursor)) {
        ++current;
        cursor = cursor.addDays(-1);
    }
    return { current, std::max(longest, current) };
}

namespace {
using Category = InsightsData::AppCategory;

// What the records and the lifetime sums add up to, before it becomes figures.
struct Tallies {
    std::map<Category, qint64> categories;
    // Keyed by the id as recorded, case included; records with a missing or empty id are not in
    // here.
    QHash<QString, qint64> appCounts;
    std::set<DayComponents> days;
    // Words, samples and seconds describe the same set of dictations, so they must be changed
    // together.
    qint64 durationWords = 0;
    qint64 samples = 0;
    double durationSeconds = 0;
    InsightsData::PaceBands bands;
};

void countRecord(const TranscriptionRecord& record, const QTimeZone& zone, InsightsData& out, Tallies& t)
{
    const DictationMetrics m = dictationMetrics(record);
    out.totalWords += m.words;
    out.longestDictationWords = std::max(out.longestDictationWords, m.words);
    out.dictionaryFixes += m.substitutions;
    out.wordsCorrected += m.otherEdits;
    out.fillersRemoved += m.fillersRemoved;
    out.backtracks += m.backtracks;
    // Words count towards the rate only together with their seconds. With 100 words in 60 s and
    // another 50 words without a duration, totalWords is 150 but durationWords stays 100, so the
    // rate is 100 and not 150.
    if (m.durationSeconds && m.pace) {
        t.durationWords += m.words;
        t.durationSeconds += *m.durationSeconds;
        ++t.samples;
        switch (*m.pace) {
        case PaceBand::slow:
            ++t.bands.slow;
            break;
        case PaceBand::medium:
            ++t.bands.medium;
            break;
        case PaceBand::fast:
            ++t.bands.fast;
            break;
        }
    }
    // A record without an application id still counts here, as other, though it gets no entry in
    // appCounts.
    t.categories[appCategory(record.targetBundleID)] += 1;
    if (record.targetBundleID && !record.targetBundleID->isEmpty())
        t.appCounts[*record.targetBundleID] += 1;
    t.days.insert(dayComponents(record.timestamp, zone));
}

// The lifetime sums cover records the history no longer holds: each figure is the larger of the two.
void mergeLifetime(const LifetimeStats& s, InsightsData& out, Tallies& t)
{
    // The larger and not the sum, because the counters include dictations the history still holds:
    // 300 words here and 5000 in the lifetime sums give 5000, not 5300.
    out.totalWords = std::max(out.totalWords, sumOf(s, Counter::words));
    out.totalDictations = std::max(out.totalDictations, sumOf(s, Counter::dictations));
    out.wordsCorrected = std::max(out.wordsCorrected, sumOf(s, Counter::corrected));
    out.dictionaryFixes = std::max(out.dictionaryFixes, sumOf(s, Counter::dictionaryFixes));
    out.fillersRemoved = std::max(out.fillersRemoved, sumOf(s, Counter::fillersRemoved));
    out.backtracks = std::max(out.backtracks, sumOf(s, Counter::backtracks));
    out.longestDictationWords = std::max(out.longestDictationWords, sumOf(s, Counter::longestWords));
    const auto lifetimeDays = LifetimeStats::activeDays(s);
    // A union: a day known to both sides is kept once, and older days can lengthen the streaks.
    t.days.insert(lifetimeDays.begin(), lifetimeDays.end());
    const qint64 lifetimeSamples = sumOf(s, Counter::durationSamples);
    // The three values switch as a group, since words from one side over seconds from the other
    // would give a meaningless rate. 40 lifetime samples replace 12 from the records; with 0 on
    // both sides nothing is touched.
    if (lifetimeSamples >= t.samples && lifetimeSamples >= 1) {
        t.durationWords = sumOf(s, Counter::durationWords);
        t.durationSeconds = LifetimeStats::total(s, Counter::durationSeconds);
        t.samples = lifetimeSamples;
    }
    const InsightsData::PaceBands lifetimeBands { sumOf(s, Counter::paceSlow), sumOf(s, Counter::paceMedium),
        sumOf(s, Counter::paceFast) };
    // The bands are compared by their total and replaced as a whole, so they keep describing one
    // set of dictations. Lifetime bands 5, 10, 5 (20) replace 8, 2, 1 (11), even though slow falls
    // from 8 to 5.
    if (lifetimeBands.slow + lifetimeBands.medium + lifetimeBands.fast >= t.bands.slow + t.bands.medium + t.bands.fast)
        t.bands = lifetimeBands;
    // The empty key is skipped as in countRecord, so it does not show up as an application.
    for (auto it = s.apps.cbegin(); it != s.apps.cend(); ++it)
        if (!it.key().isEmpty())
            t.appCounts[it.key()] = std::max(it.value(), t.appCounts.value(it.key()));
    // Rebuilt from the merged application counts, so that the categories agree with the list of
    // applications.
    t.categories.clear();
    for (auto it = t.appCounts.cbegin(); it != t.appCounts.cend(); ++it)
        t.categories[appCategory(it.key())] += it.value();
}

// Each category's and each application's share of the dictations, the largest first.
void fillShares(const Tallies& t, InsightsData& out)
{
    qint64 categoryTotal = 0;
    for (const auto& [category, count] : t.categories)
        categoryTotal += count;
    for (const Category category : InsightsData::allCases()) {
        const qint64 count = t.categories.count(category) ? t.categories.at(category) : 0;
        // Categories without dictations are left out; counts of 6 and 2 give shares of 0.75 and
        // 0.25.
        if (count > 0)
            out.appBreakdown.append({ QUuid::createUuid(), category, count,
                categoryTotal < 1 ? 0.0 : double(count) / double(categoryTotal) });
    }
    // Stable, so categories with equal counts stay in the order of allCases.
    std::stable_sort(out.appBreakdown.begin(), out.appBreakdown.end(),
        [](const auto& a, const auto& b) { return a.dictations > b.dictations; });

    qint64 appTotal = 0;
    for (const qint64 count : std::as_const(t.appCounts))
        appTotal += count;
    for (auto it = t.appCounts.cbegin(); it != t.appCounts.cend(); ++it)
        out.appUsage.append({ it.key(), it.value(), appTotal > 0 ? double(it.value()) / double(appTotal) : 0.0 });
    std::stable_sort(out.appUsage.begin(), out.appUsage.end(),
        [](const auto& a, const auto& b) { return a.dictations > b.dictations; });
}
} // namespace

InsightsData computeInsights(const std::vector<TranscriptionRecord>& records,
    const std::optional<LifetimeStats>& lifetime, const QTimeZone& zone, const QDateTime& now)
{
    InsightsData out;
    Tallies t;
    for (const auto& record : records)
        countRecord(record, zone, out, t);
    // Set before the merge, which compares the lifetime count with it.
    out.totalDictations = qint64(records.size());
    // Lifetime statistics without a single day are ignored altogether, their application counts
    // included.
    if (lifetime && !lifetime->days.isEmpty())
        mergeLifetime(*lifetime, out, t);

    out.wpmSamples = t.samples;
    if (t.durationWords >= 1) {
        // 300 words in 120 s give 300 / 2 = 150. Zero seconds give infinity, which isfinite
        // rejects; the 9e18 bound keeps llround within the range of qint64.
        const double rate = double(t.durationWords) / (t.durationSeconds / 60.0);
        // Inconsistent remote sums (words without seconds) give no rate rather than a crash.
        out.wpm = std::isfinite(rate) && std::abs(rate) < 9e18 ? std::llround(rate) : 0;
    }
    out.avgDurationSeconds = t.samples >= 1 ? t.durationSeconds / double(t.samples) : 0;
    // Integer division: 250 words in 3 dictations give 83.
    out.avgWordsPerDictation = out.totalDictations > 0 ? out.totalWords / out.totalDictations : 0;
    fillShares(t, out);
    out.distinctApps = t.appCounts.size();
    out.paceBands = t.bands;
    // t.days must not be read after this move; the streaks use the copy in out.
    out.activeDays = std::move(t.days);
    std::tie(out.currentStreak, out.longestStreak) = streaks(out.activeDays, zone, now);
    return out;
}

void computeInsightsAsync(QObject* context, std::vector<TranscriptionRecord> records,
    std::optional<LifetimeStats> lifetime, QTimeZone zone, QDateTime now, std::function<void(InsightsData)> done)
{
    static DispatchQueue queue(QStringLiteral("quenvale.insights"));
    // The job owns its inputs, so the caller may drop or change its own while it runs.
    queue.async([context = QPointer<QObject>(context), records = std::move(records), lifetime = std::move(lifetime),
                    zone = std::move(zone), now = std::move(now), done = std::move(done)] {
        InsightsData data = computeInsights(records, lifetime, zone, now);
        // The pointer is checked on the main thread, where the context lives.
        onMain([context, data = std::move(data), done] {
            if (context)
                done(data);
        });
    });
}
