// The backend on a disk that fills up or turns read-only: a write it cannot make is answered 507 with its
// reason, and what it stored before stays whole.
#include "BackendCalls.h"
#include "support/BackendProcess.h"
#include "support/SmallDisk.h"

#include <QDir>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Before any thread exists: the backend this process starts then sees the small disk the test mounts.
static const bool g_backendDiskMounts = SmallDisk::enterPrivateMountNamespace();

namespace {

QByteArray recording(char tone)
{
    // The size of a short dictation: under the size Qt buffers before it writes anything.
    QByteArray audio(11650, tone);
    audio[0] = 'O';
    return audio;
}

TEST(BackendDiskFault, AnUploadTheDiskRefusesIsAnsweredWithItsReasonAndKeepsTheStoredAudio)
{
    (void)g_backendDiskMounts;
    for (const DiskFault& fault : diskFaults) {
        SCOPED_TRACE(fault.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        // The audio files' folder on the small disk (the database beside it stays writable).
        const QString database = folder.path() + QStringLiteral("/backend.sqlite");
        ASSERT_TRUE(QDir().mkpath(database + QStringLiteral(".audios")));
        SmallDisk disk(database + QStringLiteral(".audios"), 256);
        if (!disk.mounted())
            GTEST_SKIP() << "no small disk for this test: " << disk.error().toStdString();
        BackendProcess backend(database);
        ASSERT_TRUE(backend.start()) << backend.error().toStdString();
        const QString token = backend.signUp(QStringLiteral("disk@example.org"));
        ASSERT_FALSE(token.isEmpty());
        const QJsonObject item { { "id", "dictation-1" }, { "kind", "dictation" }, { "updated_at", 1700000000000.0 },
            { "text", "detta" } };
        const QByteArray push
            = QJsonDocument(QJsonObject { { "device", "pc" }, { "items", QJsonArray { item } } }).toJson();
        ASSERT_EQ(backendCall(backend, "POST", "/api/audios/push", push, token).status, 200);
        const QString audioPath = QStringLiteral("/api/audios/dictation-1/audio");
        const QByteArray stored = recording('a');
        ASSERT_EQ(backendCall(backend, "POST", audioPath, stored, token, "audio/mp4").status, 200);

        ASSERT_TRUE(breakDisk(disk, fault));
        const QByteArray newer = recording('b');
        const HttpResponse refused = backendCall(backend, "POST", audioPath, newer, token, "audio/mp4");
        EXPECT_EQ(refused.status, 507) << refused.body.toStdString();
        const QString reason = jsonOf(refused).value("message").toString();
        EXPECT_TRUE(reason.contains(fault.readOnly ? QStringLiteral("Read-only") : QStringLiteral("No space")))
            << refused.body.toStdString();
        const HttpResponse kept = backendCall(backend, "GET", audioPath, {}, token);
        EXPECT_EQ(kept.status, 200);
        EXPECT_EQ(kept.body, stored) << "the stored audio was replaced by " << kept.body.size() << " bytes";

        mendDisk(disk, fault);
        ASSERT_EQ(backendCall(backend, "POST", audioPath, newer, token, "audio/mp4").status, 200);
        EXPECT_EQ(backendCall(backend, "GET", audioPath, {}, token).body, newer);
        backend.stop();
    }
}

// An upload the audio disk takes but whose row the database's full disk refuses: the stored audio stays the one
// the row names (the new file replaced it only for as long as the change was open).
TEST(BackendDiskFault, AnUploadWhoseRowTheDatabaseRefusesKeepsTheStoredAudio)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString data = folder.path() + QStringLiteral("/data");
    ASSERT_TRUE(QDir().mkpath(data));
    SmallDisk databaseDisk(data, 4096);
    if (!databaseDisk.mounted())
        GTEST_SKIP() << "no small disk for this test: " << databaseDisk.error().toStdString();
    const QString database = data + QStringLiteral("/backend.sqlite");
    ASSERT_TRUE(QDir().mkpath(database + QStringLiteral(".audios")));
    SmallDisk audioDisk(database + QStringLiteral(".audios"), 1024); // unmounted first: it sits on the other
    ASSERT_TRUE(audioDisk.mounted()) << audioDisk.error().toStdString();
    BackendProcess backend(database);
    ASSERT_TRUE(backend.start()) << backend.error().toStdString();
    const QString token = backend.signUp(QStringLiteral("row@example.org"));
    ASSERT_FALSE(token.isEmpty());
    const QJsonObject item { { "id", "dictation-1" }, { "kind", "dictation" }, { "updated_at", 1700000000000.0 },
        { "text", "detta" } };
    ASSERT_EQ(backendCall(backend, "POST", "/api/audios/push",
                  QJsonDocument(QJsonObject { { "device", "pc" }, { "items", QJsonArray { item } } }).toJson(), token)
                  .status,
        200);
    const QString audioPath = QStringLiteral("/api/audios/dictation-1/audio");
    const QByteArray stored = recording('a');
    ASSERT_EQ(backendCall(backend, "POST", audioPath, stored, token, "audio/mp4").status, 200);

    ASSERT_TRUE(databaseDisk.fill());
    const HttpResponse refused
        = backendCall(backend, "POST", audioPath, recording('b') + recording('c'), token, "audio/mp4");
    EXPECT_EQ(refused.status, 507) << refused.body.toStdString();
    const HttpResponse kept = backendCall(backend, "GET", audioPath, {}, token);
    EXPECT_EQ(kept.status, 200);
    EXPECT_EQ(kept.body, stored) << "the row names " << stored.size() << " bytes, the file holds " << kept.body.size();
    databaseDisk.freeSpace();
    backend.stop();
}

// The database on a disk that fills up: a change the store cannot write is answered 507 with the disk's reason,
// and lands once there is room again.
TEST(BackendDiskFault, AChangeTheDatabasesDiskRefusesIsAnsweredWithItsReason)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    SmallDisk disk(folder.path(), 4096);
    if (!disk.mounted())
        GTEST_SKIP() << "no small disk for this test: " << disk.error().toStdString();
    BackendProcess backend(folder.path() + QStringLiteral("/backend.sqlite"));
    ASSERT_TRUE(backend.start()) << backend.error().toStdString();
    const QString token = backend.signUp(QStringLiteral("full@example.org"));
    ASSERT_FALSE(token.isEmpty());
    const auto push = [&](const char* id) {
        const QJsonObject item { { "id", id }, { "kind", "dictation" }, { "updated_at", 1700000000000.0 },
            { "text", QString(20000, QLatin1Char('t')) } };
        return backendCall(backend, "POST", "/api/audios/push",
            QJsonDocument(QJsonObject { { "device", "pc" }, { "items", QJsonArray { item } } }).toJson(), token);
    };
    ASSERT_EQ(push("before").status, 200);

    ASSERT_TRUE(disk.fill());
    const HttpResponse refused = push("refused");
    EXPECT_EQ(refused.status, 507) << refused.body.toStdString();
    EXPECT_TRUE(jsonOf(refused).value("message").toString().contains(QStringLiteral("No space")))
        << refused.body.toStdString();

    disk.freeSpace();
    EXPECT_EQ(push("refused").status, 200);
    const QByteArray page = backendCall(backend, "GET", "/api/audios?since=0", {}, token).body;
    EXPECT_TRUE(page.contains("\"before\"") && page.contains("\"refused\"")) << page.left(300).toStdString();
    backend.stop();
}

} // namespace
