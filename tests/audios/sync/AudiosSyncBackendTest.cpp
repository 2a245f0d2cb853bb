// The audios sync between devices through the real backend program, and its faults.
#include "AudiosSyncDevice.h"
#include "platform/AtomicFile.h"
#include "platform/HttpClient.h"
#include "platform/UnsavedWrites.h"
#include "support/BackendProcess.h"
#include "support/LogLines.h"
#include "support/SmallDisk.h"
#include "support/StoreFailureCounter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

// Before any thread exists: the sync's threads then see the small disks the tests mount.
static const bool g_audiosDiskMounts = SmallDisk::enterPrivateMountNamespace();

namespace {

using Outcome = AudiosSyncer::Outcome;

// Runs the audios sync of one or more simulated devices against a real backend, with a new account
// for each test. Devices built by device() share the account and token but keep their own history,
// archive and sync state, so what one has reaches another only through runSync(). The call()
// helper talks to the server directly, either to play another device or to see what the server
// holds. Faults come from hooks on a device's transport, from stopping the backend or from filling
// a small disk.
class AudiosSyncBackendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(backend.start()) << backend.error().toStdString();
        // Twelve characters of a random UUID keep the address from colliding with one used by
        // another test.
        email = QStringLiteral("audios-%1@example.org").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
        token = signUp(email);
        ASSERT_FALSE(token.isEmpty());
    }

    // Goes past the syncer and its transport hooks, so these requests do not show up in a device's
    // sent list. Only transport errors fail here; the HTTP status is left for the caller to check.
    HttpResponse call(const QByteArray& method, const QString& path, const QByteArray& body = {},
        const QByteArray& contentType = "application/json")
    {
        HttpRequest request;
        request.method = method;
        request.url = QUrl(backend.baseUrl().toString() + path);
        if (!body.isEmpty())
            request.headers.append({ QByteArray("Content-Type"), contentType });
        request.headers.append({ QByteArray("Authorization"), "Bearer " + token.toUtf8() });
        request.body = body;
        const HttpResult result = HttpClient::perform(request);
        EXPECT_EQ(result.error, HttpError::none) << HttpClient::describe(result).toStdString();
        return result.response;
    }

    QString signUp(const QString& address)
    {
        return backend.signUp(address);
    }

    std::unique_ptr<AudiosSyncDevice> device(const QString& id)
    {
        // The id is the device name the server sees. Different ids on one account act as separate
        // devices.
        return std::make_unique<AudiosSyncDevice>(backend.baseUrl(), token, email, id);
    }

    // What another device (a phone) imported: an item with its audio on the server.
    void importFromPhone(const QString& id, const QString& text, const QByteArray& audio)
    {
        AudioItemWire w;
        w.id = id;
        w.kind = "import";
        w.device = "ios-1";
        w.platform = "ios";
        w.created_at = w.updated_at = QDateTime::currentMSecsSinceEpoch();
        w.text = text;
        // The item goes first, because the audio is uploaded to a path that contains its id.
        ASSERT_EQ(call("POST", "/api/audios/push", AudiosWire::pushBody("ios-1", { w })).status, 200);
        ASSERT_EQ(call("POST", "/api/audios/" + id + "/audio", audio, "audio/ogg").status, 200);
    }

    QJsonObject serverItem(const QString& id)
    {
        // Reads from the beginning with since=0, whatever cursor the devices have reached. The id
        // comparison is exact, so callers pass it in lower case. An unknown id gives an empty
        // object, which the tests use to tell a missing item from one without audio.
        const QJsonObject page = QJsonDocument::fromJson(call("GET", "/api/audios?since=0&limit=500").body).object();
        for (const QJsonValue& item : page.value("items").toArray())
            if (item.toObject().value("id").toString() == id)
                return item.toObject();
        return {};
    }

    BackendProcess backend;
    QString email;
    QString token;
};

TEST_F(AudiosSyncBackendTest, TwoDevicesShareDictationsImportsRenamesAudioDeletesAndTheWipe)
{
    auto a = device("mac-a");
    auto b = device("mac-b");
    const QByteArray audio(5000, 'q');
    const TranscriptionRecord dictation = a->dictate("dettatura con audio", audio);
    EXPECT_EQ(a->syncer->runSync().kind, Outcome::done);
    const QStringList sent = a->transport->takeSent();
    EXPECT_TRUE(sent.contains("POST /api/audios/push"));
    // The history id may contain capitals, but the path uses the lower-case form under which the
    // item was pushed.
    EXPECT_TRUE(sent.contains("POST /api/audios/" + dictation.id.toLower() + "/audio"));
    EXPECT_TRUE(serverItem(dictation.id.toLower()).value("has_audio").toBool());
    // The pending mark must go once the upload succeeded, or every later run would send the audio
    // again.
    EXPECT_TRUE(a->storage().loadState().needsAudio.isEmpty());

    importFromPhone("voice-1", "Prima riga\nseconda", QByteArray(3000, 'o'));
    EXPECT_EQ(b->syncer->runSync().kind, Outcome::done);
    const auto imports = b->syncer->importedAudios();
    ASSERT_EQ(imports.size(), 1u);
    // The import has no title of its own, so the first line of its text serves as one.
    EXPECT_EQ(AudiosSyncer::importTitle(imports.front()), "Prima riga");
    const auto fetched = b->syncer->fetchImportedAudio(imports.front());
    ASSERT_TRUE(std::holds_alternative<QString>(fetched));
    EXPECT_TRUE(std::get<QString>(fetched).endsWith("voice-1.ogg"));
    EXPECT_EQ(*readWholeFile(std::get<QString>(fetched)), QByteArray(3000, 'o'));

    // A rename on B reaches A.
    b->syncer->renameImport("VOICE-1", "  Nota dal telefono  ");
    // B has to run first so that its rename is on the server when A pulls. The rename was given
    // the id in capitals and a title with outer spaces; it must still find "voice-1" and store the
    // trimmed title.
    EXPECT_EQ(b->syncer->runSync().kind, Outcome::done);
    EXPECT_EQ(a->syncer->runSync().kind, Outcome::done);
    ASSERT_EQ(a->syncer->importedAudios().size(), 1u);
    EXPECT_EQ(a->syncer->importedAudios().front().title, "Nota dal telefono");

    // Removing the dictation's audio on A removes it on the server, the dictation stays.
    a->archive.deleteAudio({ dictation.id, dictation.audioFile });
    EXPECT_EQ(a->syncer->runSync().kind, Outcome::done);
    // Both checks are needed: has_audio also reads as false for an item that does not exist, so
    // the second one shows that the dictation is still there.
    EXPECT_FALSE(serverItem(dictation.id.toLower()).value("has_audio").toBool());
    EXPECT_FALSE(serverItem(dictation.id.toLower()).isEmpty());

    // The wipe on A switches sync off on B at its next pull.
    EXPECT_TRUE(a->syncer->wipeRemoteAudios());
    // The wiping device switches its own sync off as well, or its next run could send everything
    // back.
    EXPECT_FALSE(a->defaults.boolValue("audioSyncEnabled"));
    EXPECT_FALSE(QFile::exists(a->storage().importsFile()));
    LogMark mark;
    EXPECT_EQ(b->syncer->runSync().kind, Outcome::remoteWipe);
    EXPECT_FALSE(b->defaults.boolValue("audioSyncEnabled"));
    // A separate flag records that sync was switched off by another device and not on this one.
    EXPECT_TRUE(b->defaults.boolValue("audiosSyncRemoteWipeOff"));
    EXPECT_TRUE(b->syncer->importedAudios().empty());
    EXPECT_TRUE(mark.since().contains("audio sincronizzati eliminati da un altro dispositivo"));
    // The wipe is reported once; after that the run ends early, like any run with sync switched
    // off.
    EXPECT_EQ(b->syncer->runSync().kind, Outcome::disabled);
}

TEST_F(AudiosSyncBackendTest, PulledEditsAndDeletionsOfADictationApplyToTheHistory)
{
    auto a = device("mac-a");
    const TranscriptionRecord record = a->dictate("testo locale", QByteArray(100, 'a'));
    ASSERT_EQ(a->syncer->runSync().kind, Outcome::done);
    const QString id = record.id.toLower();
    // The same dictation edited elsewhere (the phone's app), later than here.
    AudioItemWire edit = AudioItemWire::fromRecord(record, "ios-1");
    // One second ahead of the present, so the edit is newer than the local record even if both
    // were made within the same millisecond.
    edit.updated_at = QDateTime::currentMSecsSinceEpoch() + 1000;
    edit.title = "Titolo remoto";
    edit.text.clear();
    ASSERT_EQ(call("POST", "/api/audios/push", AudiosWire::pushBody("ios-1", { edit })).status, 200);
    ASSERT_EQ(a->syncer->runSync().kind, Outcome::done);
    auto stored = a->history.find(id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->title, "Titolo remoto");
    EXPECT_EQ(stored->finalText, "testo locale"); // an empty pulled text keeps the local one
    // No dirty entry comes back from a pulled change.
    EXPECT_TRUE(a->storage().loadState().dirty.isEmpty());

    // The deletion is dated 1 ms after the edit, so it is the newer of the two and has to win over
    // it.
    AudioItemWire removal
        = AudioItemWire::tombstone(id, "dictation", edit.created_at, edit.updated_at + 1, "ios-1", "mac", "ios-1");
    ASSERT_EQ(call("POST", "/api/audios/push", AudiosWire::pushBody("ios-1", { removal })).status, 200);
    ASSERT_EQ(a->syncer->runSync().kind, Outcome::done);
    EXPECT_FALSE(a->history.find(id));
    // The deletion covers the audio as well: no file may stay behind without a record that refers
    // to it.
    EXPECT_FALSE(QFile::exists(a->archive.fileURL(*record.audioFile)));
}

TEST_F(AudiosSyncBackendTest, APageWithAMalformedItemMergesTheRest)
{
    importFromPhone("good-1", "uno", "x");
    importFromPhone("good-2", "due", "y");
    auto b = device("mac-b");
    // The hook changes only the reply to the list request. The path is compared without its query,
    // so it matches whatever cursor and limit are sent.
    b->transport->rewrite = [](const AudiosHTTPRequest& request, AudiosHTTPResponse& response) {
        if (request.method != "GET" || request.url.path() != "/api/audios")
            return;
        QJsonObject page = QJsonDocument::fromJson(*response.data).object();
        QJsonArray items = page.value("items").toArray();
        // The two bad items fail at different points: the number 42 is no valid id and already
        // fails in decoding, while "../../escape" is a proper string and has to be stopped by the
        // check on safe ids.
        items.insert(1, QJsonObject { { "id", 42 }, { "kind", "import" } });
        items.append(QJsonObject { { "id", "../../escape" }, { "kind", "import" } });
        page.insert("items", items);
        response.data = QJsonDocument(page).toJson();
    };
    LogMark mark;
    EXPECT_EQ(b->syncer->runSync().kind, Outcome::done);
    EXPECT_EQ(b->syncer->importedAudios().size(), 2u);
    EXPECT_TRUE(mark.since().contains("audios-sync: id non valido rifiutato (pull): ../../escape"));
    // The cursor moves on in spite of the bad items. If it stayed, every run would fetch the same
    // page again.
    EXPECT_GT(b->storage().loadState().cursor, 0);
}

TEST_F(AudiosSyncBackendTest, ABackendDroppedMidRunKeepsTheUploadForTheNextRun)
{
    auto a = device("mac-a");
    const TranscriptionRecord record = a->dictate("da caricare", QByteArray(2000, 'z'));
    const QString id = record.id.toLower();
    // The push is answered; the connection then goes down before the audio is sent.
    a->transport->fault = [this](const AudiosHTTPRequest& request) -> std::optional<AudiosHTTPResponse> {
        // Other requests pass through untouched, so the push really reaches the server. The first
        // audio upload stops the backend, and the requests after it in the same run then fail
        // without any help from the hook.
        if (request.url.path().endsWith("/audio")) {
            backend.stop();
            return AudiosHTTPResponse { std::nullopt, std::nullopt, QStringLiteral("connection reset") };
        }
        return std::nullopt;
    };
    LogMark mark;
    const auto outcome = a->syncer->runSync();
    EXPECT_EQ(outcome.kind, Outcome::failed);
    // The failed upload does not end the run: it goes on to the pull, and the pull's failure
    // decides the outcome. No status exists because no reply arrived, hence "nil".
    EXPECT_EQ(outcome.text, "pull status nil");
    EXPECT_TRUE(mark.since().contains("audios-sync: upload audio " + id + " fallito (status nil), riprovo più tardi"));
    // The pending mark is kept in the stored state, which lets the next run, even after a restart,
    // pick the upload up again.
    EXPECT_TRUE(a->storage().loadState().needsAudio.contains(id));

    // The service is back (same store, new port): the next run uploads it.
    BackendProcess again(backend.databasePath());
    ASSERT_TRUE(again.start());
    auto resumed = std::make_unique<AudiosSyncDevice>(again.baseUrl(), token, email, "mac-a");
    // The new device takes over the folder, history file and archive of the first, as a restarted
    // program would. This has to happen before runSync(), which would otherwise find an empty
    // state and nothing to upload.
    resumed->dir = a->dir;
    resumed->history.setFileURL(a->history.fileURL());
    resumed->archive.setDirectory(a->archive.directory());
    EXPECT_EQ(resumed->syncer->runSync().kind, Outcome::done);
    EXPECT_FALSE(resumed->storage().loadState().needsAudio.contains(id));
}

TEST_F(AudiosSyncBackendTest, SigningOutPushesOnly)
{
    auto a = device("mac-a");
    a->dictate("prima dell'uscita");
    a->syncer->pushPendingChanges(4);
    // The exact list shows that there was no pull: nothing new is fetched for an account that is
    // being left.
    EXPECT_EQ(a->transport->takeSent(), QStringList { "POST /api/audios/push" });
    EXPECT_TRUE(a->storage().loadState().dirty.isEmpty());
}

TEST_F(AudiosSyncBackendTest, AnIdentityChangeKeepsThePreviousAccountsUnsentChanges)
{
    auto a = device("mac-a");
    a->syncer->applySyncIdentity(false);
    a->dictate("non ancora inviata");
    const auto before = a->storage().loadState().dirty;
    ASSERT_EQ(before.size(), 1);
    // Copied now, because a->dir is about to point to the next account's folder.
    const QString firstDir = a->dir;
    a->syncer->beginIdentitySwitch();
    // Between the beginning of the switch and applySyncIdentity() a run is turned away, so it
    // cannot mix one account's changes with the other's folder.
    EXPECT_EQ(a->syncer->runSync().kind, Outcome::switching);
    {
        // Identity and folder change under one lock, so code that takes the same mutex sees either
        // the old pair or the new one.
        std::lock_guard guard(a->mutex);
        a->identity = "other@example.org";
        a->dir = a->home.filePath("users/other");
    }
    a->syncer->applySyncIdentity(false);
    // Read straight from the first account's folder: the unsent change has to wait there for that
    // account, neither lost nor carried over to the new one.
    EXPECT_EQ(AudiosSyncStorage(firstDir).loadState().dirty, before);
    EXPECT_EQ(a->defaults.stringValue("audiosSyncLastIdentity"), "other@example.org");
}

} // namespace

// A sync run while the data folder is full: the dictation, its audio and the pending changes stay on disk as
// they were, the failed state write is reported, and once space returns the next run uploads the audio.
TEST_F(AudiosSyncBackendTest, AFullDiskLosesNoAudioAndTheUploadHappensOnceSpaceReturns)
{
    (void)g_audiosDiskMounts;
    auto a = device("mac-a");
    // Mounted over the device's folder before anything is dictated, so that the files written
    // there afterwards land on the small disk.
    SmallDisk disk(a->dir, 128);
    if (!disk.mounted())
        GTEST_SKIP() << "no small disk for this test: " << disk.error().toStdString();
    const QByteArray audio(3000, 'k');
    const TranscriptionRecord record = a->dictate("detta sul disco pieno", audio);
    const QString id = record.id.toLower();
    const QString audioPath = a->archive.fileURL(*record.audioFile);
    ASSERT_EQ(readWholeFile(audioPath).value_or(QByteArray()), audio);
    // The raw bytes are kept, not the decoded state, so that even a partly written file shows up
    // as a difference.
    const QByteArray stateBefore = readWholeFile(a->storage().stateFile()).value_or(QByteArray());
    ASSERT_FALSE(stateBefore.isEmpty());
    // Created before the disk is filled, so that the failure of the coming run is counted.
    const StoreFailureCounter failures(QStringLiteral("audios-sync"), a->storage().stateFile());
    ASSERT_TRUE(disk.fill());

    (void)a->syncer->runSync();
    // An unreadable file becomes an empty array, which differs from the 3000 bytes, so a lost file
    // and a damaged one both fail here.
    EXPECT_EQ(readWholeFile(audioPath).value_or(QByteArray()), audio) << "the audio was lost";
    EXPECT_EQ(readWholeFile(a->storage().stateFile()).value_or(QByteArray()), stateBefore)
        << "the sync state was changed or emptied";
    EXPECT_EQ(a->history.records().size(), 1u);
    EXPECT_GE(failures.count(), 1) << "the failed state write was not reported";

    disk.freeSpace();
    // The state the sync could not write lands on the retries, before any later run.
    EXPECT_TRUE(UnsavedWrites::shared().retryNow()) << UnsavedWrites::shared().pending().join('\n').toStdString();
    // Different bytes prove that the retry wrote the state which the run had failed to save, not
    // merely that no write was left waiting.
    EXPECT_NE(readWholeFile(a->storage().stateFile()).value_or(QByteArray()), stateBefore)
        << "the state the sync could not write never landed";
    EXPECT_EQ(a->syncer->runSync().kind, Outcome::done);
    // The server is asked directly, because the local state alone could drop its pending mark
    // without an upload having taken place.
    EXPECT_TRUE(serverItem(id).value("has_audio").toBool()) << "the audio never reached the server";
    EXPECT_TRUE(a->storage().loadState().needsAudio.isEmpty());
    EXPECT_TRUE(a->storage().loadState().dirty.isEmpty());
}
