#include "engines/ModelCatalog.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {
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
    EXPECT_EQ(best.url.toString(),
              QStringLiteral("https://huggingface.co/ggerganov/whisper.cpp/resolve/main/ggml-large-v3-turbo-q8_0.bin"));
    EXPECT_EQ(ModelCatalog::cleanupModel(QStringLiteral("full")).url.toString(),
              QStringLiteral("https://huggingface.co/ggml-org/gemma-3-4b-it-GGUF/resolve/main/gemma-3-4b-it-Q4_K_M.gguf"));
    EXPECT_EQ(ModelCatalog::vadModel().expectedSize, 885098);
    EXPECT_EQ(ModelCatalog::vadModel().fileName, QStringLiteral("ggml-silero-v5.1.2.bin"));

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

TEST(ModelCatalog, ValidityNeedsTheExactSizeOrMoreThanOneHundredMillionBytes)
{
    const QString models = testHome() + QStringLiteral("/models");
    const auto& best = ModelCatalog::speechModel(QStringLiteral("best"));
    const QString path = makeSparseFile(models, best.fileName, 874188074);
    EXPECT_FALSE(ModelCatalog::isValidFile(path, best));
    EXPECT_FALSE(ModelCatalog::isInstalled(best, models));
    makeSparseFile(models, best.fileName, 874188075);
    EXPECT_TRUE(ModelCatalog::isValidFile(path, best));
    EXPECT_EQ(ModelCatalog::installedURL(best, models), path);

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
    EXPECT_TRUE(none.fileName.isEmpty());
    EXPECT_TRUE(ModelCatalog::isInstalled(none, testHome() + QStringLiteral("/models")));
    EXPECT_FALSE(ModelCatalog::installedURL(none, testHome() + QStringLiteral("/models")).has_value());

    const auto& vad = ModelCatalog::vadModel();
    const QString models = testHome() + QStringLiteral("/models");
    const QString developer = ModelCatalog::developerModelsDirectory();
    EXPECT_TRUE(developer.startsWith(testHome()));
    const QString developerCopy = makeSparseFile(developer, vad.fileName, vad.expectedSize);
    // An invalid copy in the models folder does not hide the valid developer copy.
    makeSparseFile(models, vad.fileName, 10);
    EXPECT_EQ(ModelCatalog::installedURL(vad, models), developerCopy);
    const QString own = makeSparseFile(models, vad.fileName, vad.expectedSize);
    EXPECT_EQ(ModelCatalog::installedURL(vad, models), own);
    // Another models folder is looked at on the next call.
    const QString other = testHome() + QStringLiteral("/elsewhere");
    EXPECT_EQ(ModelCatalog::installedURL(vad, other), developerCopy);
}
