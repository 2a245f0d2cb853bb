/*
 * Checks how the catalogue of speech, cleanup and voice-activity models finds its entries, builds
 * their download addresses and decides whether a file on disk counts as installed. Lookup goes
 * from an id to an entry, and from the entry to a file searched for in the models folder and then
 * in the developer folder. A file is accepted by its size or, for speech models, by its header, so
 * the tests write files that satisfy one rule and not the other. The folders lie under the test
 * home and outlive a single test, which is why some files are removed first.
 */
#include "engines/ModelCatalog.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <optional>

namespace {
// Makes a file of the given size and returns its path. Opening for writing truncates, so a second
// call with the same name replaces the earlier size. The content reads as zeros and holds no
// whisper header, which leaves the size alone to decide whether the file is valid.
QString makeSparseFile(const QString& folder, const QString& name, qint64 size)
{
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_TRUE(file.resize(size)); // sparse: no real disk use
    return path;
}
} // namespace

TEST(ModelCatalog, EntriesAndLookupByExactId)
{
    ASSERT_EQ(ModelCatalog::speechModels().size(), 3);
    ASSERT_EQ(ModelCatalog::cleanupModels().size(), 3);
    const auto& best = ModelCatalog::speechModel(QStringLiteral("best"));
    EXPECT_EQ(best.fileName, QStringLiteral("ggml-large-v3-turbo-q8_0.bin"));
    EXPECT_EQ(best.expectedSize, 874188075);
    // The files come from the hub of this run (the tests point it at loopback).
    const QString hub = ModelCatalog::hubBase().toString();
    EXPECT_EQ(best.url.toString(), hub + QStringLiteral("/ggerganov/whisper.cpp/resolve/main/ggml-large-v3-turbo-q8_0.bin"));
    EXPECT_EQ(ModelCatalog::cleanupModel(QStringLiteral("full")).url.toString(),
              hub + QStringLiteral("/ggml-org/gemma-3-4b-it-GGUF/resolve/main/gemma-3-4b-it-Q4_K_M.gguf"));
    EXPECT_EQ(ModelCatalog::hubFile(ModelCatalog::publicHubBase(), QStringLiteral("ggerganov/whisper.cpp"), best.fileName)
                  .toString(),
              QStringLiteral("https://huggingface.co/ggerganov/whisper.cpp/resolve/main/ggml-large-v3-turbo-q8_0.bin"));
    EXPECT_EQ(ModelCatalog::vadModel().expectedSize, 885098);
    EXPECT_EQ(ModelCatalog::vadModel().fileName, QStringLiteral("ggml-silero-v5.1.2.bin"));

    // An id that a list does not know falls back to that list's default, "best" for speech and
    // "none" for cleanup. "light" is a cleanup id, for example, so the speech lookup gives "best".
    // Matching is case-sensitive, as "Best" in the cleanup column would be unknown as well.
    struct Row {
        const char* name;
        QString id;
        QString speech;
        QString cleanup;
    } rows[] = {
        {"empty", QString(), QStringLiteral("best"), QStringLiteral("none")},
        {"wrong case", QStringLiteral("Best"), QStringLiteral("best"), QStringLiteral("none")},
        {"fast", QStringLiteral("fast"), QStringLiteral("fast"), QStringLiteral("none")},
        {"light", QStringLiteral("light"), QStringLiteral("best"), QStringLiteral("light")},
        {"max", QStringLiteral("max"), QStringLiteral("max"), QStringLiteral("none")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ModelCatalog::speechModel(row.id).id, row.speech);
        EXPECT_EQ(ModelCatalog::cleanupModel(row.id).id, row.cleanup);
    }
}

TEST(ModelCatalog, HubFromTheEnvironment)
{
    struct Row {
        const char* name;
        // Unset and empty differ: nullopt selects the public hub, while an empty string counts as
        // a set but unusable value.
        std::optional<QString> value;
        QString expected; // empty: no usable hub
    } rows[] = {
        {"unset: the public hub", std::nullopt, QStringLiteral("https://huggingface.co")},
        {"loopback over http", QStringLiteral("http://127.0.0.1:8080"), QStringLiteral("http://127.0.0.1:8080")},
        {"localhost with a path", QStringLiteral(" http://localhost:81/hub/ "), QStringLiteral("http://localhost:81/hub/")},
        {"a remote copy over https", QStringLiteral("https://models.example"), QStringLiteral("https://models.example")},
        {"plain http to a remote host", QStringLiteral("http://models.example"), QString()},
        {"no scheme", QStringLiteral("127.0.0.1:8080"), QString()},
        {"empty", QString(), QString()},
        {"a query", QStringLiteral("https://models.example/?a=b"), QString()},
    };
    // The rows show that blanks around the value are trimmed, that plain http is accepted for
    // loopback hosts but not for a remote one, and that an address with a query is refused.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QUrl base = ModelCatalog::hubBaseFor(row.value);
        // An invalid address is turned into an empty string, so that refused values can be
        // compared in the same column.
        EXPECT_EQ(base.isValid() ? base.toString() : QString(), row.expected);
    }
    // The base keeps its own path, and its closing slash is not doubled when the repository is
    // added.
    EXPECT_EQ(ModelCatalog::hubFile(QUrl(QStringLiteral("http://localhost:81/hub/")), QStringLiteral("o/r"),
                                    QStringLiteral("f.bin"))
                  .toString(),
              QStringLiteral("http://localhost:81/hub/o/r/resolve/main/f.bin"));
    // An unusable hub carries through to an invalid file address, not to a relative one.
    EXPECT_FALSE(ModelCatalog::hubFile(QUrl(), QStringLiteral("o/r"), QStringLiteral("f.bin")).isValid());
    // No test reaches the public hub: the test main points every test program at a loopback hub.
    const QUrl hub = ModelCatalog::hubBase();
    EXPECT_EQ(hub.scheme(), QStringLiteral("http"));
    EXPECT_EQ(hub.host(), QStringLiteral("127.0.0.1"));
}

TEST(ModelCatalog, ValidityNeedsTheExactSizeOrMoreThanOneHundredMillionBytes)
{
    const QString models = testHome() + QStringLiteral("/models");
    const auto& best = ModelCatalog::speechModel(QStringLiteral("best"));
    // One byte short of the expected 874188075. The file is far above one hundred million bytes,
    // so this also shows that the looser limit does not apply when the size is known.
    const QString path = makeSparseFile(models, best.fileName, 874188074);
    EXPECT_FALSE(ModelCatalog::isValidFile(path, best));
    EXPECT_FALSE(ModelCatalog::isInstalled(best, models));
    makeSparseFile(models, best.fileName, 874188075);
    EXPECT_TRUE(ModelCatalog::isValidFile(path, best));
    EXPECT_EQ(ModelCatalog::installedURL(best, models), path);

    // A copy, because the catalogue's own entry is shared and must keep its size. An expected size
    // of 0 means unknown, and then the file must be larger than 100000000 bytes: exactly that many
    // fails, one more passes.
    ModelCatalog::Entry unknownSize = best;
    unknownSize.expectedSize = 0;
    makeSparseFile(models, best.fileName, 100000000);
    EXPECT_FALSE(ModelCatalog::isValidFile(path, unknownSize));
    makeSparseFile(models, best.fileName, 100000001);
    EXPECT_TRUE(ModelCatalog::isValidFile(path, unknownSize));
    EXPECT_FALSE(ModelCatalog::isValidFile(models + QStringLiteral("/missing.bin"), best));
}

TEST(ModelCatalog, NoneEntryIsInstalledWithoutAFileAndFoldersAreSearchedInOrder)
{
    const auto& none = ModelCatalog::cleanupModel(QStringLiteral("none"));
    // Choosing no model needs no file, so the entry counts as installed and yet has no path. Code
    // that sees isInstalled return true must still check installedURL before using it.
    EXPECT_TRUE(none.fileName.isEmpty());
    EXPECT_TRUE(ModelCatalog::isInstalled(none, testHome() + QStringLiteral("/models")));
    EXPECT_FALSE(ModelCatalog::installedURL(none, testHome() + QStringLiteral("/models")).has_value());

    const auto& vad = ModelCatalog::vadModel();
    const QString models = testHome() + QStringLiteral("/models");
    const QString developer = ModelCatalog::developerModelsDirectory();
    // Guards the writes below: the developer folder must lie inside the test home, or the test
    // would put files among real models.
    EXPECT_TRUE(developer.startsWith(testHome()));
    const QString developerCopy = makeSparseFile(developer, vad.fileName, vad.expectedSize);
    // An invalid copy in the models folder does not hide the valid developer copy.
    makeSparseFile(models, vad.fileName, 10);
    EXPECT_EQ(ModelCatalog::installedURL(vad, models), developerCopy);
    // Both folders now hold a valid copy, and the models folder wins because it is searched first.
    const QString own = makeSparseFile(models, vad.fileName, vad.expectedSize);
    EXPECT_EQ(ModelCatalog::installedURL(vad, models), own);
    // Another models folder is looked at on the next call.
    const QString other = testHome() + QStringLiteral("/elsewhere");
    EXPECT_EQ(ModelCatalog::installedURL(vad, other), developerCopy);
}

namespace {
// The first bytes of a whisper model: the magic and the dimensions of a large model, then some weights.
QString writeWhisperModel(const QString& folder, const QString& name, qint32 mels = 128, bool magic = true)
{
    // Writes twelve 4-byte numbers and 4096 bytes of filler, 4144 bytes in all. That is far below
    // every size the catalogue would accept, so such a file can pass by its header alone.
    QDir().mkpath(folder);
    QByteArray head;
    const auto add = [&head](qint32 value) {
        char bytes[4];
        // Fixes the byte order in the file whatever the order of the machine running the test.
        qToLittleEndian(value, bytes);
        head.append(bytes, 4);
    };
    // With magic false the file starts with another number and the rest stays the same, so a
    // refusal can only come from the magic.
    add(magic ? qint32(0x67676d6c) : qint32(0x46554747));
    // The value under test is mels, the tenth of these eleven; the others stay fixed, so a refusal
    // of 77 can only come from it.
    for (const qint32 value : { 51866, 1500, 1280, 20, 32, 448, 1280, 20, 4, mels, 8 })
        add(value);
    head.append(QByteArray(4096, '\1'));
    QFile file(folder + QLatin1Char('/') + name);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(head);
    return file.fileName();
}
} // namespace

// A speech model of one's own is known by its header whatever its size: under the catalogue's name, or under
// a name of its own when the catalogue's file is missing. Anything else with the ending stays unknown.
TEST(ModelCatalog, AModelOfOnesOwnIsKnownByItsHeaderNotItsSize)
{
    const QString models = testHome() + QStringLiteral("/own-models");
    // Clears what an earlier repeat may have left, since the first check expects no model at all.
    QDir(models).removeRecursively();
    const auto& best = ModelCatalog::speechModel(QStringLiteral("best"));
    // An earlier case may have left a copy in the developer folder, which is searched too.
    QFile::remove(ModelCatalog::developerModelsDirectory() + QLatin1Char('/') + best.fileName);
    EXPECT_FALSE(ModelCatalog::isInstalled(best, models));

    const QString notAModel = writeWhisperModel(models, QStringLiteral("a-notes.bin"), 128, false);
    const QString badBands = writeWhisperModel(models, QStringLiteral("b-odd.bin"), 77);
    EXPECT_FALSE(ModelCatalog::hasWhisperHeader(notAModel));
    EXPECT_FALSE(ModelCatalog::hasWhisperHeader(badBands));
    EXPECT_FALSE(ModelCatalog::isInstalled(best, models)) << "files without a whisper header are not models";

    // The two refused files are still in the folder, so the search has to pass over them and
    // settle on this one.
    const QString own = writeWhisperModel(models, QStringLiteral("ggml-medium-own.bin"));
    EXPECT_TRUE(ModelCatalog::hasWhisperHeader(own));
    // The file is found although its name is not in the catalogue, and installedURL then offers it
    // for the "best" entry, whose own file is missing.
    EXPECT_EQ(ModelCatalog::ownSpeechModel(models), own);
    EXPECT_EQ(ModelCatalog::installedURL(best, models), own);
    // The cleanup and voice-activity models never take it.
    EXPECT_NE(ModelCatalog::installedURL(ModelCatalog::vadModel(), models), std::optional<QString>(own));

    // Under the catalogue's name, another size: that file is the one.
    const QString renamed = writeWhisperModel(models, best.fileName);
    // 4144 bytes instead of 874188075: the header makes up for the wrong size.
    EXPECT_TRUE(ModelCatalog::isValidFile(renamed, best));
    // The model under its own name is still there, but a valid file with the catalogue's name goes
    // before it.
    EXPECT_EQ(ModelCatalog::installedURL(best, models), renamed);
    QDir(models).removeRecursively();
}
