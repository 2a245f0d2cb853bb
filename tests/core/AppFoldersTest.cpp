/*
 * Checks how the support folder is prepared and in what order models, server programs and speech
 * corrections are looked up. Temporary folders, stored settings and the QUENVALE_RESOURCES
 * variable steer each lookup, so a test changes one source and asks again. The lookup tests mostly
 * start with nothing present and add sources step by step, which makes the order of the writes
 * part of what is tested. FixedCatalog gives set answers about models, while ScopedEnv puts the
 * environment back when a test ends.
 */
#include "core/SettingsKeys.h"
#include "core/AppFolders.h"

#include "DefaultsFixture.h"
#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// Sets an environment variable for the scope of a test.
class ScopedEnv {
public:
    // Members are initialized before the body runs, so the old value is captured before qputenv
    // overwrites it.
    ScopedEnv(const char* name, const QString& value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        qputenv(name, value.toUtf8());
    }
    ~ScopedEnv()
    {
        // qgetenv returns an empty array both for an unset variable and for an empty one, so the
        // flag decides whether to restore a value or remove the variable.
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept and the destructor uses it again, so the name must outlive the
    // object; the tests pass string literals.
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};
} // namespace

TEST(SupportFolder, LegacyFolderMovesOnceAndOnlyWhenTheNewOneIsMissing)
{
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("Quenvale"));
    const QString legacy = root.filePath(QStringLiteral("Wordfallen"));
    writeFile(legacy + QStringLiteral("/users/u1/history.jsonl"), "line\n");
    writeFile(legacy + QStringLiteral("/snippets.json"), "{}");

    // True reports that the legacy folder was moved. The nested history file must arrive as well,
    // and the old location must be gone.
    EXPECT_TRUE(prepareSupportFolder(folder, legacy));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/users/u1/history.jsonl")));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/snippets.json")));
    EXPECT_FALSE(QFileInfo::exists(legacy));

    // Second launch: nothing changes, even when a legacy folder reappears.
    writeFile(legacy + QStringLiteral("/snippets.json"), "{\"old\":\"x\"}");
    // With both folders present the call returns false, leaves the legacy copy where it is and
    // does not merge it: the new snippets.json still holds "{}" and not the "old" entry.
    EXPECT_FALSE(prepareSupportFolder(folder, legacy));
    EXPECT_TRUE(QFileInfo::exists(legacy + QStringLiteral("/snippets.json")));
    QFile kept(folder + QStringLiteral("/snippets.json"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("{}"));

    // No legacy folder: the new one is simply created.
    const QString fresh = root.filePath(QStringLiteral("fresh/Quenvale"));
    // Creating an empty folder also returns false, so the result tells a move from everything else
    // and is not a success flag. The parent "fresh" does not exist yet either.
    EXPECT_FALSE(prepareSupportFolder(fresh, root.filePath(QStringLiteral("fresh/Wordfallen"))));
    EXPECT_TRUE(QFileInfo(fresh).isDir());
}

TEST(SupportFolder, IsTheXdgDataFolder)
{
    EXPECT_EQ(appSupportDirectory(), applicationSupportDirectory());
    EXPECT_TRUE(QFileInfo(appSupportDirectory()).isDir());
}

TEST(SupportFolder, EnsureDirectoryCreatesOncePerPath)
{
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("a/b/c"));
    ensureDirectory(folder);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    QDir(folder).removeRecursively();
    // The path was already attempted above, so this call does nothing although the folder has
    // since been removed. Code that deletes such a folder cannot rely on ensureDirectory to bring
    // it back.
    ensureDirectory(folder);
    EXPECT_FALSE(QFileInfo::exists(folder)) << "a path is attempted only once per process";
}

// Supplies an empty resources folder, which takes effect only once a test points
// QUENVALE_RESOURCES at it, and a lookup for the case without a catalog.
class ModelLocations : public DefaultsFixture {
protected:
    QTemporaryDir m_resources;
    const NullModelCatalogLookup m_noCatalog;
};

// A catalog whose speech entry is installed only for the "fast" tier, whose cleanup entry is "small.gguf" for the
// "small" tier, whose voice-activity entry is "vad.bin", and whose size check wants four bytes.
class FixedCatalog final : public ModelCatalogLookup {
public:
    std::optional<QString> installedASRModelFile(const QString& tier) const override
    {
        // Records each question, so a test can check which tier was asked for and how often.
        askedTiers << tier;
        return tier == QStringLiteral("fast") ? std::optional(QStringLiteral("/models/fast.bin")) : std::nullopt;
    }
    bool isASRModelInstalled(const QString& tier) const override { return tier == QStringLiteral("fast"); }
    std::optional<QString> cleanupModelFileName(const QString& tier) const override
    {
        if (tier == QStringLiteral("small"))
            return QStringLiteral("small.gguf");
        return std::nullopt; // "none" and ids the catalog does not know
    }
    std::optional<QString> vadModelFileName() const override { return QStringLiteral("vad.bin"); }
    // QFileInfo reports size 0 for a missing file, so absence fails this check too. "xx" has 2
    // bytes and fails, "full model" has 10 and passes.
    bool isValidModelFile(const QString& path) const override { return QFileInfo(path).size() >= 4; }

    // Mutable because the lookup that fills it is const.
    mutable QStringList askedTiers;
};

TEST_F(ModelLocations, ModelsFolder)
{
    EXPECT_EQ(modelsDirectory(UserDefaults::standard()), appSupportDirectory() + QStringLiteral("/models"));
    // An empty stored value counts as not set and gives the default folder again.
    writeSetting(defaults(), SettingsKeys::modelsDir, QString());
    EXPECT_EQ(modelsDirectory(UserDefaults::standard()), appSupportDirectory() + QStringLiteral("/models"));
    writeSetting(defaults(), SettingsKeys::modelsDir, QStringLiteral("~/models"));
    EXPECT_EQ(modelsDirectory(UserDefaults::standard()), QStringLiteral("~/models")) << "used exactly as stored";
}

TEST_F(ModelLocations, ServerProgramsFromResourcesThenPathThenCheckout)
{
    QTemporaryDir pathDir;
    const ScopedEnv resources("QUENVALE_RESOURCES", m_resources.path());
    // Replaces the whole search path with an empty folder, so a whisper-server installed on the
    // machine cannot change the result.
    const ScopedEnv path("PATH", pathDir.path());
    // The checkout path is the last resort and is returned even though no file was put there. The
    // steps below add sources from lower to higher priority, so each new file must win over the
    // earlier answer.
    EXPECT_EQ(whisperServerURL(), homeDirectory() + QStringLiteral("/whisper.cpp/build/bin/whisper-server"));
    EXPECT_EQ(llamaServerURL(), homeDirectory() + QStringLiteral("/llama.cpp/build/bin/llama-server"));

    writeFile(pathDir.filePath(QStringLiteral("whisper-server")), "#!/bin/sh\n", true);
    EXPECT_EQ(whisperServerURL(), pathDir.filePath(QStringLiteral("whisper-server")));

    writeFile(m_resources.filePath(QStringLiteral("bin/whisper-server")), "#!/bin/sh\n", true);
    EXPECT_EQ(whisperServerURL(), m_resources.filePath(QStringLiteral("bin/whisper-server")));
}

TEST_F(ModelLocations, SpeechModelThroughTheCatalogThenResourcesThenCheckout)
{
    const ScopedEnv resources("QUENVALE_RESOURCES", m_resources.path());
    const QString checkout = homeDirectory() + QStringLiteral("/whisper.cpp/models/ggml-large-v3-turbo-q8_0.bin");
    EXPECT_EQ(asrModelURL(UserDefaults::standard(), m_noCatalog), checkout);
    // A path from asrModelURL does not mean that a model exists; hasUsableASRModel answers that
    // separately.
    EXPECT_FALSE(hasUsableASRModel(UserDefaults::standard(), m_noCatalog));

    const FixedCatalog catalog;
    EXPECT_EQ(asrModelURL(UserDefaults::standard(), catalog), checkout);
    // No tier is stored yet, so "best" is the default, and one asrModelURL call asks the catalog
    // exactly once.
    EXPECT_EQ(catalog.askedTiers, QStringList { QStringLiteral("best") });
    writeSetting(defaults(), SettingsKeys::asrTier, QStringLiteral("fast"));
    EXPECT_EQ(asrModelURL(UserDefaults::standard(), catalog), QStringLiteral("/models/fast.bin"));
    EXPECT_TRUE(hasUsableASRModel(UserDefaults::standard(), catalog));
    EXPECT_FALSE(hasUsableASRModel(UserDefaults::standard(), m_noCatalog)) << "only the catalog knows the fast model";

    // The catalog has no file for "best", so the lookup moves on to the resources folder, which
    // now holds a model and comes before the checkout.
    writeSetting(defaults(), SettingsKeys::asrTier, QStringLiteral("best"));
    writeFile(m_resources.filePath(QStringLiteral("ggml-model.bin")), "model");
    EXPECT_EQ(asrModelURL(UserDefaults::standard(), catalog), m_resources.filePath(QStringLiteral("ggml-model.bin")));
    EXPECT_TRUE(hasUsableASRModel(UserDefaults::standard(), catalog));
    EXPECT_TRUE(hasUsableASRModel(UserDefaults::standard(), m_noCatalog)) << "the bundled model needs no catalog";
}

TEST_F(ModelLocations, CleanupAndVoiceActivityModels)
{
    const ScopedEnv resources("QUENVALE_RESOURCES", m_resources.path());
    QTemporaryDir models;
    writeSetting(defaults(), SettingsKeys::modelsDir, models.path());
    EXPECT_EQ(cleanupModelURL(UserDefaults::standard(), m_noCatalog), std::nullopt);
    EXPECT_EQ(vadModelURL(UserDefaults::standard(), m_noCatalog), std::nullopt);

    const FixedCatalog catalog;
    EXPECT_EQ(cleanupModelURL(UserDefaults::standard(), catalog), std::nullopt) << "absent tier means none";
    writeSetting(defaults(), SettingsKeys::cleanupTier, QStringLiteral("unknown"));
    EXPECT_EQ(cleanupModelURL(UserDefaults::standard(), catalog), std::nullopt);
    writeSetting(defaults(), SettingsKeys::cleanupTier, QStringLiteral("small"));
    EXPECT_EQ(cleanupModelURL(UserDefaults::standard(), catalog), std::nullopt) << "file missing";
    // Two bytes are below the catalog's minimum of four, so an existing file is still refused.
    writeFile(models.filePath(QStringLiteral("small.gguf")), "xx");
    EXPECT_EQ(cleanupModelURL(UserDefaults::standard(), catalog), std::nullopt) << "file fails the size check";
    writeFile(models.filePath(QStringLiteral("small.gguf")), "full model");
    EXPECT_EQ(cleanupModelURL(UserDefaults::standard(), catalog), models.filePath(QStringLiteral("small.gguf")));
    EXPECT_EQ(cleanupModelURL(UserDefaults::standard(), m_noCatalog), std::nullopt) << "without a catalog no file is a model";

    writeFile(models.filePath(QStringLiteral("vad.bin")), "vad model");
    EXPECT_EQ(vadModelURL(UserDefaults::standard(), catalog), models.filePath(QStringLiteral("vad.bin")));
    // This file has one byte and would fail the catalog's size check, yet it wins over the valid
    // vad.bin in the models folder. The bundled file is therefore taken first and without that
    // check, and it works without a catalog.
    writeFile(m_resources.filePath(QStringLiteral("ggml-silero-v5.1.2.bin")), "v");
    EXPECT_EQ(vadModelURL(UserDefaults::standard(), catalog), m_resources.filePath(QStringLiteral("ggml-silero-v5.1.2.bin")));
    EXPECT_EQ(vadModelURL(UserDefaults::standard(), m_noCatalog), m_resources.filePath(QStringLiteral("ggml-silero-v5.1.2.bin")));
}

TEST(ASRCorrections, ParseRules)
{
    struct Row {
        const char* name;
        QString text;
        QHash<QString, QString> expected;
    };
    // The first tab splits a line, so "a\tb\tc" gives the key "a" and the value "b\tc". Lines
    // starting with "#" are skipped even if they hold a tab, and a pair needs text on both sides.
    const Row rows[] = {
        { "plain pair", QStringLiteral("quen vale\tQuenvale\n"),
            { { QStringLiteral("quen vale"), QStringLiteral("Quenvale") } } },
        { "two tabs keep the rest", QStringLiteral("a\tb\tc"), { { QStringLiteral("a"), QStringLiteral("b\tc") } } },
        { "comment with a tab", QStringLiteral("#a\tb\nc\td"), { { QStringLiteral("c"), QStringLiteral("d") } } },
        { "empty right side", QStringLiteral("a\t\n"), {} },
        { "empty left side", QStringLiteral("\tb\n"), {} },
        { "no tab", QStringLiteral("just text\n\n"), {} },
        { "later line wins", QStringLiteral("a\tb\na\tc"), { { QStringLiteral("a"), QStringLiteral("c") } } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(parseASRCorrections(row.text), row.expected);
    }
}

TEST(ASRCorrections, MissingOrNonUtf8ResourceGivesAnEmptyTable)
{
    QTemporaryDir resources;
    const ScopedEnv env("QUENVALE_RESOURCES", resources.path());
    EXPECT_TRUE(loadASRCorrections().isEmpty());
    // The bytes FF and FE never occur in valid UTF-8. The line would otherwise parse as a pair, so
    // the empty table comes from the encoding alone.
    writeFile(resources.filePath(QStringLiteral("asr-corrections.tsv")), QByteArray("a\tb\xff\xfe\n"));
    EXPECT_TRUE(loadASRCorrections().isEmpty());
    // The next load sees the rewritten file, so the table is read again on each call and an
    // earlier failure is not remembered.
    writeFile(resources.filePath(QStringLiteral("asr-corrections.tsv")), QByteArray("perche\tperché\n"));
    EXPECT_EQ(loadASRCorrections().value(QStringLiteral("perche")), QStringLiteral("perché"));
}
