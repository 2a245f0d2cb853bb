// The backend removing stored audio (an item deleted by a push, the audio deleted on its own, an account's
// wipe) on a disk that refuses: the answer says whether the audio is gone, and the rows always agree with the
// files. Nothing is deleted before the change that names it has committed.
#include "BackendCalls.h"
#include "support/BackendProcess.h"
#include "support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Before any thread exists: the backend this process starts then sees the small disk the test mounts.
static const bool g_audioRemovalMounts = SmallDisk::enterPrivateMountNamespace();

namespace {

const QString itemId = QStringLiteral("dictation-1");
const QString audioPath = QStringLiteral("/api/audios/dictation-1/audio");

QByteArray recording()
{
    QByteArray audio(11650, 'a');
    audio[0] = 'O';
    return audio;
}

QByteArray pushOf(const QJsonObject& item)
{
    return QJsonDocument(QJsonObject { { "device", "pc" }, { "items", QJsonArray { item } } }).toJson();
}

QJsonObject dictation(double updatedAt, bool deleted)
{
    // A long text: the change needs new room in the database's disk, which a full one refuses.
    return { { "id", itemId }, { "kind", "dictation" }, { "updated_at", updatedAt }, { "deleted", deleted },
        { "text", QString(20000, QLatin1Char('t')) } };
}

// The item as the account's pull shows it.
QJsonObject pulled(const BackendProcess& backend, const QString& token)
{
    const QJsonArray items
        = jsonOf(backendCall(backend, "GET", "/api/audios?since=0", {}, token)).value("items").toArray();
    for (const QJsonValue& item : items)
        if (item.toObject().value("id").toString() == itemId)
            return item.toObject();
    return {};
}

// Where the small disk sits and how it refuses, and whether removing audio can still land there. (The database's
// own disk cannot turn read-only under the running backend: it holds the database open for writing.)
struct Case {
    const char* name;
    bool wholeDataFolder; // else only the audio files' folder
    DiskFault fault;
    bool removalLands;
};
const Case cases[] = {
    { "data folder full", true, diskFaults[0], false },
    { "audio folder read-only", false, diskFaults[1], false },
    { "audio folder full (removing takes no room)", false, diskFaults[0], true },
};

// The ways stored audio is removed, each answered as the client sees it.
struct Removal {
    const char* name;
    std::function<HttpResponse(const BackendProcess&, const QString& token)> remove;
};
const Removal removals[] = {
    { "a push deleting the item",
        [](const BackendProcess& backend, const QString& token) {
            return backendCall(backend, "POST", "/api/audios/push", pushOf(dictation(1700000001000.0, true)), token);
        } },
    { "deleting the audio",
        [](const BackendProcess& backend, const QString& token) {
            return backendCall(backend, "DELETE", audioPath, {}, token);
        } },
    { "wiping the account",
        [](const BackendProcess& backend, const QString& token) {
            return backendCall(backend, "POST", "/api/audios/wipe", "{}", token);
        } },
};

TEST(BackendAudioRemoval, ARemovalTheDiskRefusesSaysSoAndKeepsRowAndAudioTogether)
{
    (void)g_audioRemovalMounts;
    for (const Case& placement : cases) {
        for (const Removal& removal : removals) {
            SCOPED_TRACE(std::string(placement.name) + ", " + removal.name);
            QTemporaryDir folder;
            ASSERT_TRUE(folder.isValid());
            const QString database = folder.path() + QStringLiteral("/data/backend.sqlite");
            const QString mountPoint = placement.wholeDataFolder ? folder.path() + QStringLiteral("/data")
                                                                 : database + QStringLiteral(".audios");
            ASSERT_TRUE(QDir().mkpath(mountPoint));
            SmallDisk disk(mountPoint, placement.wholeDataFolder ? 4096 : 256);
            if (!disk.mounted())
                GTEST_SKIP() << "no small disk for this test: " << disk.error().toStdString();
            BackendProcess backend(database);
            ASSERT_TRUE(backend.start()) << backend.error().toStdString();
            const QString token = backend.signUp(QStringLiteral("removal@example.org"));
            ASSERT_FALSE(token.isEmpty());
            ASSERT_EQ(backendCall(backend, "POST", "/api/audios/push", pushOf(dictation(1700000000000.0, false)), token)
                          .status,
                200);
            const QByteArray stored = recording();
            ASSERT_EQ(backendCall(backend, "POST", audioPath, stored, token, "audio/mp4").status, 200);

            ASSERT_TRUE(breakDisk(disk, placement.fault));
            const HttpResponse answer = removal.remove(backend, token);
            const HttpResponse audio = backendCall(backend, "GET", audioPath, {}, token);
            if (placement.removalLands) {
                EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
                EXPECT_EQ(audio.status, 404);
                EXPECT_FALSE(pulled(backend, token).value("has_audio").toBool());
            } else {
                // Said as the upload's refusal is, with the disk's words, and nothing is gone.
                EXPECT_EQ(answer.status, 507) << answer.body.toStdString();
                EXPECT_TRUE(jsonOf(answer).value("message").toString().contains(
                    placement.fault.readOnly ? QStringLiteral("Read-only") : QStringLiteral("No space")))
                    << answer.body.toStdString();
                EXPECT_EQ(audio.status, 200);
                EXPECT_EQ(audio.body, stored) << "the stored audio went with a change that never landed";
                EXPECT_TRUE(pulled(backend, token).value("has_audio").toBool());

                // Once the disk takes it, the same request removes the audio.
                mendDisk(disk, placement.fault);
                EXPECT_EQ(removal.remove(backend, token).status, 200);
                EXPECT_EQ(backendCall(backend, "GET", audioPath, {}, token).status, 404);
                EXPECT_FALSE(pulled(backend, token).value("has_audio").toBool());
            }
            // Nothing is left aside once the removal is settled.
            const QStringList left = QDir(database + QStringLiteral(".audios"))
                                         .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
            for (const QString& entry : left)
                EXPECT_FALSE(entry.endsWith(QStringLiteral("~removed"))) << entry.toStdString();
            backend.stop();
        }
    }
}

// A run that ended between moving an audio file aside and settling it: at the next start the file goes back when
// its row still names it (the change never committed), and is deleted when the row no longer does.
TEST(BackendAudioRemoval, FilesLeftAsideByAnEndedRunAreSettledByTheirRows)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString database = folder.path() + QStringLiteral("/backend.sqlite");
    BackendProcess backend(database);
    ASSERT_TRUE(backend.start()) << backend.error().toStdString();
    const QString token = backend.signUp(QStringLiteral("settle@example.org"));
    ASSERT_FALSE(token.isEmpty());
    ASSERT_EQ(
        backendCall(backend, "POST", "/api/audios/push", pushOf(dictation(1700000000000.0, false)), token).status, 200);
    const QByteArray stored = recording();
    ASSERT_EQ(backendCall(backend, "POST", audioPath, stored, token, "audio/mp4").status, 200);
    backend.stop();

    const QStringList accounts
        = QDir(database + QStringLiteral(".audios")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(accounts.size(), 1);
    const QString accountFolder = database + QStringLiteral(".audios/") + accounts.first();
    ASSERT_TRUE(QFile::rename(accountFolder + QLatin1Char('/') + itemId,
        accountFolder + QLatin1Char('/') + itemId + QStringLiteral("~removed")));
    // Another item's file whose row says it has no audio: a removal that committed.
    ASSERT_TRUE(QFile::copy(accountFolder + QLatin1Char('/') + itemId + QStringLiteral("~removed"),
        accountFolder + QStringLiteral("/gone-1~removed")));

    ASSERT_TRUE(backend.start()) << backend.error().toStdString();
    const HttpResponse audio = backendCall(backend, "GET", audioPath, {}, token);
    EXPECT_EQ(audio.status, 200);
    EXPECT_EQ(audio.body, stored);
    EXPECT_EQ(QDir(accountFolder).entryList(QDir::Files), QStringList { itemId });
    backend.stop();
}

} // namespace
