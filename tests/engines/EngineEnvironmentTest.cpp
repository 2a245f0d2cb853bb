/*
 * Checks the answers an engine environment gives when built from the stored user defaults with
 * nothing overridden. The settings choose a models folder and a tier, and a model path comes back
 * only when the matching catalog file lies in that folder. One environment object is kept while
 * settings and files change around it, so its answers must follow the current state instead of
 * what held at construction. The remaining cases cover the prompt texts and the neutral answers,
 * whose log lines are counted from a mark taken before the calls.
 */
#include "core/SettingsKeys.h"
#include "engines/EngineEnvironment.h"
#include "engines/ModelCatalog.h"

#include "EngineTestSupport.h"
#include "platform/UserDefaults.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {
// Makes a file of the wanted length by resizing an empty one, so no model data has to be written
// or downloaded. The content is not a real model, so lookups that accept it cannot be checking its
// digest. The return type stays void because ASSERT_ macros return without a value.
void makeSized(const QString& path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(size));
}
} // namespace

TEST(EngineEnvironment, ModelFilesFollowTheTiersAndTheModelsFolder)
{
    qputenv("QUENVALE_RESOURCES", (testHome() + QStringLiteral("/vuoto")).toUtf8());
    const auto environment = EngineEnvironment::makeNull(UserDefaults::standard());
    auto& defaults = UserDefaults::standard();
    const QString models = testHome() + QStringLiteral("/modelli");
    // What an earlier repetition left: its model files and tiers.
    QDir(models).removeRecursively();
    removeSetting(defaults, SettingsKeys::asrTier);
    removeSetting(defaults, SettingsKeys::cleanupTier);
    writeSetting(defaults, SettingsKeys::modelsDir, models);
    EXPECT_EQ(environment->modelsDirectory(), models);
    EXPECT_FALSE(environment->hasUsableASRModel());
    EXPECT_FALSE(environment->cleanupModelPath().has_value()); // tier "none"

    const auto& fast = ModelCatalog::speechModel(QStringLiteral("fast"));
    makeSized(models + QLatin1Char('/') + fast.fileName, fast.expectedSize);
    writeSetting(defaults, SettingsKeys::asrTier, QStringLiteral("fast"));
    EXPECT_TRUE(environment->hasUsableASRModel());
    EXPECT_EQ(environment->asrModelPath(), models + QLatin1Char('/') + fast.fileName);

    const auto& light = ModelCatalog::cleanupModel(QStringLiteral("light"));
    writeSetting(defaults, SettingsKeys::cleanupTier, QStringLiteral("light"));
    // Choosing a tier is not enough: with the folder lacking its file there is no path, and the
    // same call succeeds once the file exists.
    EXPECT_FALSE(environment->cleanupModelPath().has_value());
    makeSized(models + QLatin1Char('/') + light.fileName, light.expectedSize);
    EXPECT_EQ(environment->cleanupModelPath(), models + QLatin1Char('/') + light.fileName);
    // The light model's file is still in the folder here, so the missing path is due to the
    // unknown tier alone.
    writeSetting(defaults, SettingsKeys::cleanupTier, QStringLiteral("sconosciuto"));
    EXPECT_FALSE(environment->cleanupModelPath().has_value());

    // Without a configured folder the environment falls back to the default one under the test
    // home.
    writeSetting(defaults, SettingsKeys::modelsDir, QString());
    EXPECT_EQ(environment->modelsDirectory(), testHome() + QStringLiteral("/data/Quenvale/models"));
    EXPECT_FALSE(environment->hasUsableASRModel()); // the fast model is in the other folder

    const auto& vad = ModelCatalog::vadModel();
    writeSetting(defaults, SettingsKeys::modelsDir, models);
    // No tier is set for this model: its path depends only on the file being in the models folder.
    EXPECT_FALSE(environment->vadModelPath().has_value());
    makeSized(models + QLatin1Char('/') + vad.fileName, vad.expectedSize);
    EXPECT_EQ(environment->vadModelPath(), models + QLatin1Char('/') + vad.fileName);
}

TEST(EngineEnvironment, PromptsComeFromTheCore)
{
    const auto environment = EngineEnvironment::makeNull(UserDefaults::standard());
    const QString rules = environment->cleanupLevelRules(QStringLiteral("medium"), CleanupContext::message, std::nullopt,
                                                         QStringLiteral("ciao"));
    // The {TEXT} marker must survive in the returned rules, as in the loaded prompt below; neither
    // call fills it in.
    EXPECT_TRUE(rules.contains(QStringLiteral("{TEXT}")));
    EXPECT_TRUE(environment->loadCleanupPrompt().contains(QStringLiteral("{TEXT}")));
    EXPECT_EQ(rawValue(CleanupContext::terminal), QStringLiteral("terminal"));
}

// An input that no subsystem provides yet answers neutrally: the log says so once per environment, so a
// missing override (the cloud token, the style pass) shows.
TEST(EngineEnvironment, NeutralAnswersAreLoggedOncePerEnvironment)
{
    const QString line = QStringLiteral("ambiente motori: %1 ancora neutro (nessun sottosistema lo fornisce)");
    const LogMark mark;
    const auto environment = EngineEnvironment::makeNull(UserDefaults::standard());
    EXPECT_FALSE(environment->authToken().has_value());
    EXPECT_FALSE(environment->authToken().has_value());
    EXPECT_EQ(environment->applyStyle(QStringLiteral("testo"), StyleCategory::personal), QStringLiteral("testo"));
    EXPECT_EQ(environment->dictationDomain(QStringLiteral("code")), QStringLiteral("general"));
    const QString log = mark.since();
    EXPECT_EQ(log.count(line.arg(QStringLiteral("authToken"))), 1);
    EXPECT_EQ(log.count(line.arg(QStringLiteral("applyStyle"))), 1);
    EXPECT_EQ(log.count(line.arg(QStringLiteral("dictationDomain"))), 1);
    // This input was not asked for above, so a line for it would mean that logging happens without
    // a call.
    EXPECT_FALSE(log.contains(line.arg(QStringLiteral("vocabularyHints"))));

    // An environment that provides the input logs nothing for it.
    class WithToken final : public EngineEnvironment {
    public:
        using EngineEnvironment::EngineEnvironment;
        std::optional<QString> authToken() const override { return QStringLiteral("t"); }
    };
    // A fresh mark is needed: the first environment already logged an authToken line, which the
    // check below would otherwise find.
    const LogMark second;
    EXPECT_EQ(WithToken(UserDefaults::standard()).authToken(), QStringLiteral("t"));
    EXPECT_FALSE(second.since().contains(QStringLiteral("authToken")));
}
