// When runs happen: coalesced requests, back-off after failures on virtual timers, re-run requests.
#include "AudiosSyncDevice.h"
#include "core/SettingsKeys.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "support/LogLines.h"

#include <gtest/gtest.h>

namespace {

using Outcome = AudiosSyncer::Outcome;

// Timers that fire only when the test says so.
struct ManualTimers final : Scheduler {
    std::mutex mutex;
    // Kept in the order of arming, not by delay.
    std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> armed;

    Token schedule(std::chrono::milliseconds delay, std::function<void()> fire) override
    {
        std::lock_guard guard(mutex);
        armed.emplace_back(delay, std::move(fire));
        return armed.size();
    }
    // Does nothing, so a timer leaves the list only through fireNext().
    void cancel(Token) override { }
    // Fires the oldest armed timer; its delay.
    std::optional<std::chrono::milliseconds> fireNext()
    {
        std::pair<std::chrono::milliseconds, std::function<void()>> next;
        {
            std::lock_guard guard(mutex);
            if (armed.empty())
                return std::nullopt;
            next = armed.front();
            armed.erase(armed.begin());
        }
        // Called after the lock is released: the callback may arm another timer, and schedule()
        // would then wait forever on a mutex this thread holds.
        next.second();
        return next.first;
    }
    size_t count()
    {
        std::lock_guard guard(mutex);
        return armed.size();
    }
};

class AudiosSyncerScheduleTest : public ::testing::Test {
protected:
    std::unique_ptr<AudiosSyncDevice> device(
        std::function<std::optional<AudiosHTTPResponse>(const AudiosHTTPRequest&)> answer)
    {
        auto d = std::make_unique<AudiosSyncDevice>(QUrl("http://127.0.0.1:9/"), "tok", "a@example.org", "mac-a");
        // While the hook gives an answer, the address above is never contacted.
        d->transport->fault = std::move(answer);
        return d;
    }
    // Rebuilds the device's syncer with automatic scheduling on the manual timers.
    void scheduleOnTimers(AudiosSyncDevice& d)
    {
        AudiosSyncer::Config c;
        // Same providers as the device's, only the timers and automatic scheduling differ.
        c.transport = d.transport;
        c.baseURL = QUrl("http://127.0.0.1:9/");
        // Fixed values, so a later change of the device's token or identity does not reach this
        // syncer.
        c.account = std::make_shared<PresetAudiosSyncAccount>(
            QStringLiteral("tok"), QStringLiteral("a@example.org"), QStringLiteral("mac-a"), d.dir);
        c.syncSwitch = std::make_shared<PresetAudiosSyncSwitch>(true, true);
        c.history = &d.history;
        c.archive = &d.archive;
        c.defaults = &d.defaults;
        c.scheduler = &timers;
        // autoSchedule keeps its default here, unlike in the device's own configuration.
        d.syncer = std::make_unique<AudiosSyncer>(std::move(c));
    }

    // Fires the oldest armed timer and waits for the run it hands to the work queue, and for that run's
    // outcome, which the run queues behind itself; the timer's delay.
    std::optional<std::chrono::milliseconds> fireNext(AudiosSyncDevice& d)
    {
        const auto delay = timers.fireNext();
        d.syncer->drainWork();
        d.syncer->drainWork();
        return delay;
    }

    static AudiosHTTPResponse status(int code, const QByteArray& body = {}) { return { body, code, std::nullopt }; }
    // With more set to false, a pull ends after this one page.
    static AudiosHTTPResponse emptyPage() { return status(200, R"({"items":[],"cursor":0,"more":false,"epoch":1})"); }

    // The syncer keeps a pointer to it. Devices are local to the test bodies, so they are
    // destroyed before the fixture and its timers.
    ManualTimers timers;
};

TEST_F(AudiosSyncerScheduleTest, FailedRunsBackOffFromThirtySecondsToFifteenMinutesThenStop)
{
    auto d = device([](const AudiosHTTPRequest&) { return status(503, R"({"error":"busy"})"); });
    scheduleOnTimers(*d);
    LogMark mark;
    d->syncer->scheduleSync(3);
    // scheduleSync() hands its work to the queue, so the timer can be counted only after a drain.
    d->syncer->drainWork();
    ASSERT_EQ(timers.count(), 1u);
    EXPECT_EQ(*fireNext(*d), std::chrono::seconds(3));
    std::vector<qint64> delays;
    // The run fired above is failure 1 and arms 30 s. Each pass fires one timer and fails again:
    // 30 leads to 60, then 120, 240, 480, and the next doubling, 960, is held to 900. Firing 900
    // is failure 7, which arms nothing, so the seventh pass breaks out; it is there to catch one
    // delay too many.
    for (int i = 0; i < 7; ++i) {
        d->syncer->drainWork();
        if (timers.count() == 0)
            break;
        delays.push_back(std::chrono::duration_cast<std::chrono::seconds>(*fireNext(*d)).count());
    }
    d->syncer->drainWork();
    EXPECT_EQ(delays, (std::vector<qint64> { 30, 60, 120, 240, 480, 900 }));
    EXPECT_EQ(timers.count(), 0u); // the seventh failure arms nothing
    EXPECT_EQ(d->syncer->failures(), 7);
    // The third failure is the one that arms 120 s, as in the list above.
    EXPECT_TRUE(mark.since().contains("audios-sync: pull status 503 (3ª volta), riprovo fra 120 s"));
    // A later request still waits for the back-off.
    d->syncer->scheduleSync(0);
    d->syncer->drainWork();
    ASSERT_EQ(timers.count(), 1u);
    // What is left of the 900 s, less the real time since the last failure; the margin of 10 s
    // allows for a slow machine. The requested delay of 0 does not shorten it.
    EXPECT_GT(timers.armed.front().first, std::chrono::seconds(890));
}

TEST_F(AudiosSyncerScheduleTest, RequestsCoalesceIntoOneTimer)
{
    auto d = device([](const AudiosHTTPRequest&) { return emptyPage(); });
    scheduleOnTimers(*d);
    // The first request arms the timer at 3 s. The later ones, though shorter, neither add a timer
    // nor bring it forward.
    d->syncer->scheduleSync(3);
    d->syncer->scheduleSync(0);
    d->syncer->scheduleSync(1);
    d->syncer->drainWork();
    ASSERT_EQ(timers.count(), 1u);
    EXPECT_EQ(timers.armed.front().first, std::chrono::seconds(3));
    fireNext(*d);
    d->syncer->drainWork();
    EXPECT_EQ(d->syncer->failures(), 0);
    // A run that succeeds arms no further timer.
    EXPECT_EQ(timers.count(), 0u);
}

TEST_F(AudiosSyncerScheduleTest, A429ThenSuccessResetsTheBackOff)
{
    int calls = 0;
    // Only the first request is refused; those after it get an empty page.
    auto d = device([&calls](const AudiosHTTPRequest&) { return ++calls == 1 ? status(429) : emptyPage(); });
    scheduleOnTimers(*d);
    d->syncer->scheduleSync(0);
    d->syncer->drainWork();
    fireNext(*d);
    d->syncer->drainWork();
    EXPECT_EQ(d->syncer->failures(), 1);
    ASSERT_EQ(timers.count(), 1u);
    // A 429 without a wait time of its own counts as a common failure, so the first step of 30 s
    // applies.
    EXPECT_EQ(*fireNext(*d), std::chrono::seconds(30));
    d->syncer->drainWork();
    EXPECT_EQ(d->syncer->failures(), 0);
    // Success clears the waiting time along with the count, so the next request is not held back.
    EXPECT_FALSE(d->syncer->retryAfter());
}

TEST_F(AudiosSyncerScheduleTest, RunsWaitForTheNoticeAndStopWhenSyncIsSwitchedOff)
{
    auto d = device([](const AudiosHTTPRequest&) { return emptyPage(); });
    writeSetting(d->defaults, SettingsKeys::audiosSyncIntroAnswered, false);
    // The unanswered notice ends the run with its own outcome, not as a failure.
    EXPECT_EQ(d->syncer->runSync().kind, Outcome::awaitingNotice);
    writeSetting(d->defaults, SettingsKeys::audiosSyncIntroAnswered, true);
    // Replaces the first hook; it captures d by reference, which is fine while d outlives the run.
    d->transport->fault = [&d](const AudiosHTTPRequest& request) -> std::optional<AudiosHTTPResponse> {
        // Sync is switched off while the pull is in flight: nothing of the answer is written.
        writeSetting(d->defaults, SettingsKeys::audioSyncEnabled, false);
        d->syncer->switchSync(false);
        if (request.url.path() == "/api/audios")
            return AudiosHTTPResponse {
                // One item and cursor 9, so a write that slipped through would show in one of the
                // two checks after the run.
                QByteArray(R"({"items":[{"id":"n1","kind":"import"}],"cursor":9,"more":false})"), 200, std::nullopt
            };
        return std::nullopt;
    };
    EXPECT_EQ(d->syncer->runSync().kind, Outcome::disabled);
    EXPECT_TRUE(d->syncer->importedAudios().empty());
    EXPECT_EQ(d->storage().loadState().cursor, 0);
}

TEST_F(AudiosSyncerScheduleTest, CapRefusalsOfUploadsAndDownloads)
{
    auto d = device([](const AudiosHTTPRequest& request) -> std::optional<AudiosHTTPResponse> {
        // The ending covers both the upload of a dictation's audio and the download of an
        // import's.
        if (request.url.path().endsWith("/audio"))
            return status(503, R"({"error":"monthly_budget_exhausted"})");
        if (request.url.path() == "/api/audios/push")
            return status(200, R"({"ok":true,"results":[]})");
        return emptyPage();
    });
    const TranscriptionRecord record = d->dictate("x", "audio");
    AudiosSyncState state = d->storage().loadState();
    // Marks the audio as still to be sent, under the record's id in lower case, so the run has an
    // upload to try.
    state.needsAudio.insert(record.id.toLower(), AudiosWire::milliseconds(record.timestamp));
    state.bootstrapped = true;
    d->storage().saveState(state);
    LogMark mark;
    // The refusal of an upload does not make the run fail.
    EXPECT_EQ(d->syncer->runSync().kind, Outcome::done);
    EXPECT_TRUE(mark.since().contains(
        "audios-sync: tetto audio raggiunto (monthly_budget_exhausted), upload sospesi per questo giro"));
    // The entry stays, so a later run can try the upload again.
    EXPECT_TRUE(d->storage().loadState().needsAudio.contains(record.id.toLower()));
    AudioItemWire item;
    item.id = "imp-1";
    item.has_audio = true;
    // Drops the run's own requests, so the check below sees just those of the fetch.
    d->transport->takeSent();
    // The item has audio, but the refusal met by the upload holds back downloads too.
    const auto fetched = d->syncer->fetchImportedAudio(item);
    ASSERT_TRUE(std::holds_alternative<AudiosSyncer::AudioFetchError>(fetched));
    EXPECT_EQ(std::get<AudiosSyncer::AudioFetchError>(fetched), AudiosSyncer::AudioFetchError::temporarilyUnavailable);
    EXPECT_TRUE(d->transport->takeSent().isEmpty()); // paused: no request
    // An id from elsewhere that is not a safe file name is never fetched.
    item.id = "../x";
    // The pause is still on, yet the answer is notFound and not temporarilyUnavailable: the id is
    // checked before the pause. Used as a file name, "../x" would lead out of the audio folder.
    EXPECT_EQ(std::get<AudiosSyncer::AudioFetchError>(d->syncer->fetchImportedAudio(item)),
        AudiosSyncer::AudioFetchError::notFound);
}

} // namespace
