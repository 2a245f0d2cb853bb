#include "engines/EngineEnvironment.h"
#include "engines/ModelCatalog.h"

#include "EngineTestSupport.h"
#include "platform/UserDefaults.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {
void makeExecutable(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void makeSized(const QString& path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(size));
}
} // namespace

TEST(EngineEnvironment, ServerProgramsComeFromTheResourcesThenThePath)
{
    const QString resources = testHome() + QStringLiteral("/risorse");
    const QString pathFolder = testHome() + QStringLiteral("/bin-path");
    qputenv("QUENVALE_RESOURCES", resources.toUtf8());
    qputenv("PATH", pathFolder.toUtf8() + ":/usr/bin:/bin");
    EXPECT_TRUE(findServerExecutable(QStringLiteral("whisper-server")).isEmpty());
    makeExecutable(pathFolder + QStringLiteral("/whisper-server"));
    EXPECT_EQ(findServerExecutable(QStringLiteral("whisper-server")), pathFolder + QStringLiteral("/whisper-server"));
    makeExecutable(resources + QStringLiteral("/bin/whisper-server"));
    EXPECT_EQ(findServerExecutable(QStringLiteral("whisper-server")), resources + QStringLiteral("/bin/whisper-server"));
}

TEST(EngineEnvironment, ModelFilesFollowTheTiersAndTheModelsFolder)
{
    qputenv("QUENVALE_RESOURCES", (testHome() + QStringLiteral("/vuoto")).toUtf8());
    const auto environment = EngineEnvironment::makeNull();
    auto& defaults = UserDefaults::standard();
    const QString models = testHome() + QStringLiteral("/modelli");
    defaults.set(QStringLiteral("modelsDir"), models);
    EXPECT_EQ(environment->modelsDirectory(), models);
    EXPECT_FALSE(environment->hasUsableASRModel());
    EXPECT_FALSE(environment->cleanupModelPath().has_value()); // tier "none"

    const auto& fast = ModelCatalog::speechModel(QStringLiteral("fast"));
    makeSized(models + QLatin1Char('/') + fast.fileName, fast.expectedSize);
    defaults.set(QStringLiteral("asrTier"), QStringLiteral("fast"));
    EXPECT_TRUE(environment->hasUsableASRModel());
    EXPECT_EQ(environment->asrModelPath(), models + QLatin1Char('/') + fast.fileName);

    const auto& light = ModelCatalog::cleanupModel(QStringLiteral("light"));
    defaults.set(QStringLiteral("cleanupTier"), QStringLiteral("light"));
    EXPECT_FALSE(environment->cleanupModelPath().has_value());
    makeSized(models + QLatin1Char('/') + light.fileName, light.expectedSize);
    EXPECT_EQ(environment->cleanupModelPath(), models + QLatin1Char('/') + light.fileName);
    defaults.set(QStringLiteral("cleanupTier"), QStringLiteral("sconosciuto"));
    EXPECT_FALSE(environment->cleanupModelPath().has_value());

    defaults.set(QStringLiteral("modelsDir"), QString());
    EXPECT_EQ(environment->modelsDirectory(), testHome() + QStringLiteral("/data/Quenvale/models"));
}
