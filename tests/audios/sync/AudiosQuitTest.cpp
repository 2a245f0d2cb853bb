// Quitting while a sync run waits on the server: the request is cancelled and no page follows.
#include "AudiosSyncDevice.h"
#include "support/StandInServer.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <future>

namespace {

TEST(AudiosQuitTest, ShutdownCancelsTheRequestUnderWayAndTheRunStopsPaging)
{
    std::atomic<bool> release { false };
    std::atomic<int> pages { 0 };
    StandInServer server;
    server.get("/api/audios", [&](const httplib::Request&, httplib::Response& response) {
        if (++pages == 1) {
            respondJson(response, R"({"items":[],"cursor":1,"more":true,"epoch":1})");
            return;
        }
        // The second page hangs until the test lets it go (a slow or stalled server).
        QElapsedTimer waited;
        waited.start();
        while (!release && waited.elapsed() < 60000)
            QThread::msleep(20);
        respondJson(response, R"({"items":[],"cursor":2,"more":true,"epoch":1})");
    });
    ASSERT_TRUE(server.start());
    AudiosSyncDevice device(QUrl(server.baseUrl()), "tok", "a@example.org", "mac-a");
    auto run = std::async(std::launch::async, [&] { return device.syncer->runSync(); });
    QElapsedTimer waiting;
    waiting.start();
    while (pages < 2 && waiting.elapsed() < 20000)
        QThread::msleep(10);
    ASSERT_EQ(pages, 2);

    device.syncer->shutdown();
    const AudiosSyncer::RunOutcome outcome = run.get();
    const int seen = pages;
    release = true;
    // Cancelled by the quit, not ended by the transport's time-out.
    EXPECT_EQ(outcome.kind, AudiosSyncer::Outcome::stale) << AudiosSyncer::outcomeText(outcome).toStdString();
    EXPECT_EQ(seen, 2) << "a page was asked for after the quit";
    EXPECT_EQ(device.syncer->runSync().kind, AudiosSyncer::Outcome::stale);
    EXPECT_EQ(pages, 2);
}

} // namespace
