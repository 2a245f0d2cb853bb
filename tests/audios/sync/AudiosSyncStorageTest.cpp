// The audios sync's files: the state, the imports cache, the audio folder, and what a bad file costs.
#include "audios/sync/AudiosSyncStorage.h"
#include "platform/AtomicFile.h"
#include "support/LogLines.h"
#include "BuildPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

#include <gtest/gtest.h>

namespace {

// ASSERT_TRUE needs a function returning void, and on failure it leaves this helper, not the test
// that called it. The data is flushed when the QFile goes out of scope.
void write(const QString& path, const QByteArray& data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

QStringList asideFiles(const QString& dir, const QString& name)
{
    return QDir(dir).entryList({ name + QStringLiteral(".bad-*") }, QDir::Files);
}

class AudiosSyncStorageTest : public ::testing::Test {
protected:
    // Declared before storage, which is built from its path; each test gets a new, empty folder.
    QTemporaryDir dir;
    AudiosSyncStorage storage { dir.path() };
};

TEST_F(AudiosSyncStorageTest, StateRoundTripsAndLeavesOutAnAbsentEpoch)
{
    // With no file on disk the state is the default one.
    EXPECT_EQ(storage.loadState(), AudiosSyncState {});
    AudiosSyncState state;
    state.cursor = 42;
    // One entry without the optional values and one with them, so both forms go through the file.
    state.dirty.insert("a", { "dictation", 5, 4, false, std::nullopt, std::nullopt });
    state.dirty.insert("b", { "import", 7, 6, true, QStringLiteral("ios-1"), QStringLiteral("ios") });
    state.needsAudio.insert("a", 4);
    storage.saveState(state);
    EXPECT_EQ(storage.loadState(), state);
    // The JSON itself is read here, since a round trip cannot tell a key left out from one written
    // as null.
    const QJsonObject o = QJsonDocument::fromJson(*readWholeFile(storage.stateFile())).object();
    EXPECT_FALSE(o.contains("epoch"));
    EXPECT_TRUE(o.value("audioDeletes").isObject());
    EXPECT_FALSE(o.value("dirty").toObject().value("a").toObject().contains("device"));
    // An empty object is valid: missing keys take their defaults, and the file is not treated as
    // bad.
    write(storage.stateFile(), "{}");
    EXPECT_EQ(storage.loadState(), AudiosSyncState {});
}

TEST_F(AudiosSyncStorageTest, AnUndecodableStateIsSetAsideNotOverwritten)
{
    // Three ways to fail: a cursor of the wrong type, a dirty entry with fields missing, and text
    // that is not JSON.
    for (const char* bad : { R"({"cursor":"3"})", R"({"dirty":{"a":{"kind":"dictation"}}})", "not json" }) {
        SCOPED_TRACE(bad);
        // Clears the aside file of the previous round, which would make the count below 2 instead
        // of 1.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        write(storage.stateFile(), bad);
        EXPECT_EQ(storage.loadState(), AudiosSyncState {});
        // The save is the dangerous step: if the load had left the bad file in place, its bytes
        // would be overwritten here.
        storage.saveState(AudiosSyncState {});
        const QStringList aside = asideFiles(dir.path(), "audios-sync.json");
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(*readWholeFile(QDir(dir.path()).filePath(aside.front())), QByteArray(bad));
    }
}

TEST_F(AudiosSyncStorageTest, AnUndecodableImportsFileIsSetAsideAndThePullStartsOver)
{
    AudiosSyncState state;
    state.cursor = 300;
    state.dirty.insert("x", { "import", 1, 1, true, std::nullopt, std::nullopt });
    storage.saveState(state);
    // Entry "b" has no id, and that one fault rejects the whole list: "a" is not returned either.
    write(storage.importsFile(), R"({"a":{"id":"a"},"b":{"text":"no id"}})");
    LogMark mark;
    EXPECT_TRUE(storage.loadImports().isEmpty());
    EXPECT_EQ(asideFiles(dir.path(), "audios-imports.json").size(), 1);
    const AudiosSyncState after = storage.loadState();
    // The cursor goes from 300 back to 0 so that the next pull fetches the lost imports again from
    // the start.
    EXPECT_EQ(after.cursor, 0);
    EXPECT_EQ(after.dirty, state.dirty); // the pending deletion is not lost
    EXPECT_TRUE(mark.since().contains("audios-sync: elenco dei vocali importati illeggibile"));
}

TEST_F(AudiosSyncStorageTest, ImportsKeepTheServerFields)
{
    AudioItemWire w;
    w.id = "abc";
    w.kind = "import";
    w.has_audio = true;
    w.audio_mime = "audio/ogg";
    w.audio_bytes = 10;
    w.rev = 3;
    storage.saveImports({ { "abc", w } });
    const auto read = storage.loadImports();
    ASSERT_TRUE(read.contains("abc"));
    EXPECT_EQ(read.value("abc"), w);
    EXPECT_FALSE(QJsonDocument::fromJson(*readWholeFile(storage.importsFile()))
                     .object()
                     .value("abc")
                     .toObject()
                     .contains("title"));
}

AudioItemWire importItem(const QString& id, const QString& text)
{
    AudioItemWire w;
    w.id = id;
    w.kind = "import";
    w.text = text;
    w.created_at = 1760000000000;
    w.updated_at = w.created_at;
    w.device = QString();
    w.platform = QString();
    // Going through cached() and decode() gives the item the same form as one read back, so whole
    // maps can be compared below.
    return AudioItemWire::decode(w.cached()).value(); // as a file holds it
}

// A change of the imports is appended beside the file, which stays as it was; what is read is the file with
// every change on top, a change cut by a crash (a real partial line on disk) is left out, and nothing before or
// after it is lost.
TEST_F(AudiosSyncStorageTest, ImportChangesAreJournaledAndATornLineLosesNothingElse)
{
    QMap<QString, AudioItemWire> imports;
    for (int i = 0; i < 50; ++i)
        imports.insert(QStringLiteral("imp-%1").arg(i), importItem(QStringLiteral("imp-%1").arg(i), "nota"));
    ASSERT_TRUE(storage.saveImports(imports));
    // Kept to prove, byte by byte, that later changes go to the journal alone.
    const QByteArray file = *readWholeFile(storage.importsFile());

    struct Step {
        const char* name;
        // A change without an item is a removal of its key.
        std::vector<AudiosImportChange> changes;
    };
    AudioItemWire renamed = imports.value("imp-3");
    renamed.title = QStringLiteral("Rinominata");
    renamed.updated_at += 5;
    // The last step names imp-7 twice in one batch. It was removed in the step before, comes back
    // and goes again, so the order of lines decides: applied the other way round, it would stay in
    // the list.
    const std::vector<Step> steps {
        { "one edit", { { "imp-3", renamed } } },
        { "a removal and an arrival", { { "imp-7", std::nullopt }, { "imp-new", importItem("imp-new", "nuova") } } },
        { "the removed one again, then gone", { { "imp-7", importItem("imp-7", "torna") }, { "imp-7", std::nullopt } } },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Applies the same changes to the map in memory, which is then the expected result of file
        // plus journal.
        for (const AudiosImportChange& change : step.changes) {
            if (change.item)
                imports.insert(change.key, *change.item);
            else
                imports.remove(change.key);
        }
        ASSERT_TRUE(storage.saveImportChanges(imports, step.changes));
        EXPECT_EQ(*readWholeFile(storage.importsFile()), file) << "the file is not written again";
        EXPECT_EQ(storage.loadImports(), imports);
    }

    // A crash in the middle of the next append: part of its line reached the disk, without its newline.
    {
        // The inner block closes the file, so the partial line is on disk before the next load.
        QFile journal(storage.importsJournalFile());
        ASSERT_TRUE(journal.open(QIODevice::Append));
        journal.write(R"({"key":"imp-9","item":{"id":"imp-9","kind":"imp)");
    }
    // Receives the offset up to which the journal was taken in. It stops before the cut line,
    // hence less than the file's size.
    qint64 end = -1;
    EXPECT_EQ(storage.loadImports(&end), imports) << "the cut change is left out, the earlier ones kept";
    EXPECT_LT(end, QFileInfo(storage.importsJournalFile()).size());
    // Reading on from that offset finds no change, since a tail without its newline does not count
    // as one.
    EXPECT_TRUE(storage.readImportsJournal(end).changes.empty());

    // The next change starts a line of its own; the cut one is skipped and said.
    LogMark mark;
    // If this change were glued to the cut bytes, both would form one unreadable line and
    // imp-later would be lost. Once the cut piece is ended, it reads as a bad line, which is what
    // the log reports; imp-9 keeps its earlier value.
    imports.insert("imp-later", importItem("imp-later", "dopo"));
    ASSERT_TRUE(storage.saveImportChanges(imports, { { "imp-later", imports.value("imp-later") } }));
    EXPECT_EQ(storage.loadImports(), imports);
    EXPECT_TRUE(mark.since().contains("riga illeggibile nel diario dei vocali importati"));
    // A bad journal line does not condemn the main file.
    EXPECT_TRUE(asideFiles(dir.path(), "audios-imports.json").isEmpty());
}

// A journal grown past half of the file is folded into it: the file is written whole, the journal goes, and
// the list read is the same.
TEST_F(AudiosSyncStorageTest, ALongJournalIsFoldedIntoTheFile)
{
    QMap<QString, AudioItemWire> imports;
    // Short texts keep the file small, so the long changes below soon outgrow it.
    for (int i = 0; i < 20; ++i)
        imports.insert(QStringLiteral("imp-%1").arg(i), importItem(QStringLiteral("imp-%1").arg(i), "nota"));
    ASSERT_TRUE(storage.saveImports(imports));
    const QString longText(2000, QLatin1Char('x'));
    bool folded = false;
    // Each round adds over 2000 characters to the journal. The limit of 200 rounds ends the loop
    // if no fold comes, and the check after it then fails.
    for (int i = 0; i < 200 && !folded; ++i) {
        // The keys repeat after 20 rounds, so the journal grows while the list stays at 20 items.
        const QString key = QStringLiteral("imp-%1").arg(i % 20);
        AudioItemWire item = imports.value(key);
        // The round number makes each text different, so an older change read in place of the
        // newest would show.
        item.text = longText + QString::number(i);
        imports.insert(key, item);
        ASSERT_TRUE(storage.saveImportChanges(imports, { { key, item } }));
        ASSERT_EQ(storage.loadImports(), imports) << i;
        // A missing journal after a save is the sign of the fold; the first round is not counted.
        folded = i > 0 && !QFile::exists(storage.importsJournalFile());
    }
    EXPECT_TRUE(folded);
    // QFileInfo gives size 0 for a missing file, so the limit also holds right after a fold.
    EXPECT_LE(QFileInfo(storage.importsJournalFile()).size(), QFileInfo(storage.importsFile()).size() / 2 + 64 * 1024);
}

TEST_F(AudiosSyncStorageTest, RemovingAnImportsAudioTakesItsFilesOnly)
{
    QDir().mkpath(storage.audioFolder());
    // The names share the beginning "abc", so a plain prefix match would delete too much.
    for (const char* name : { "abc.m4a", "abc.playable.m4a", "abcd.m4a", "abc.def.m4a", "abc.def.playable.m4a" })
        write(QDir(storage.audioFolder()).filePath(QLatin1String(name)), "x");
    // The id is in capitals while the files are in lower case: the match must not depend on case.
    storage.removeImportedAudio("ABC");
    // An id with a dot is another import, not one of abc's files.
    EXPECT_EQ(QDir(storage.audioFolder()).entryList(QDir::Files),
        (QStringList { "abc.def.m4a", "abc.def.playable.m4a", "abcd.m4a" }));
    storage.removeImportedAudio("abc.def");
    EXPECT_EQ(QDir(storage.audioFolder()).entryList(QDir::Files), QStringList { "abcd.m4a" });
    storage.wipe();
    EXPECT_FALSE(QDir(storage.audioFolder()).exists());
    // Wiping a folder that was never created must simply return; there is nothing to compare
    // afterwards.
    AudiosSyncStorage(dir.filePath("never")).wipe();
}

TEST(AudioFileExtensionTest, MapsMimeTypes)
{
    // The first case is cleaned before the lookup: spaces, capitals and the part after the
    // semicolon go, leaving audio/mpeg and so mp3. A type outside the table, or none, gives bin.
    const std::vector<std::pair<std::optional<QString>, QString>> cases {
        { QStringLiteral(" Audio/MPEG; codecs=mp3 "), "mp3" },
        { QStringLiteral("audio/x-m4a"), "m4a" },
        { QStringLiteral("audio/ogg"), "ogg" },
        { QStringLiteral("audio/wave"), "wav" },
        { QStringLiteral("audio/webm"), "bin" },
        { std::nullopt, "bin" },
    };
    for (const auto& [mime, extension] : cases)
        EXPECT_EQ(audioFileExtension(mime), extension) << mime.value_or("(none)").toStdString();
}

} // namespace

namespace {

// A writer killed with SIGKILL in the middle of its saves: the state it leaves decodes and holds every
// change it reported saved.
TEST(AudiosSyncStateKillTest, AKilledWriterLosesNoSavedChange)
{
    QTemporaryDir dir;
    QProcess writer;
    // A separate process is needed because SIGKILL cannot be caught and would end the test program
    // too. The writer prints an id for each change it has saved.
    writer.start(QStringLiteral(QV_STATE_WRITER), { dir.path() });
    ASSERT_TRUE(writer.waitForStarted());
    QStringList reported;
    // Ends at 200 ids, or when ten seconds pass without output.
    while (reported.size() < 200 && writer.waitForReadyRead(10000))
        while (writer.canReadLine())
            reported.append(QString::fromUtf8(writer.readLine()).trimmed());
    ::kill(pid_t(writer.processId()), SIGKILL);
    // Waits until the process is gone, so nothing writes while the state is read.
    writer.waitForFinished();
    // Ids still in the pipe at the kill were reported as saved too, so they must be checked.
    while (writer.canReadLine())
        reported.append(QString::fromUtf8(writer.readLine()).trimmed());
    // Without this, a writer that died early would leave few ids or none, and the loop below would
    // prove little.
    ASSERT_GE(reported.size(), 200);
    const AudiosSyncStorage storage(dir.path());
    const AudiosSyncState state = storage.loadState();
    // Must follow loadState(), which is what sets a bad state aside: no such file means the state
    // decoded.
    EXPECT_TRUE(QDir(dir.path()).entryList({ QStringLiteral("*.bad-*") }, QDir::Files).isEmpty());
    // Checked one way only: the kill can fall between a save and its report, so the state may hold
    // more ids than were printed.
    for (const QString& id : reported)
        EXPECT_TRUE(state.dirty.contains(id)) << id.toStdString();
}

} // namespace
