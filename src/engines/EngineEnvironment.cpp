#include "engines/EngineEnvironment.h"

#include "engines/EngineSettings.h"
#include "engines/ModelCatalog.h"
#include "platform/AppPaths.h"
#include "platform/ChildProcess.h"
#include "platform/Facility.h"

#include <QFileInfo>

#ifndef QV_API_BASE
#define QV_API_BASE "https://api.quenvale.app"
#endif

std::shared_ptr<EngineEnvironment> EngineEnvironment::makeNull()
{
    return std::make_shared<EngineEnvironment>();
}

std::shared_ptr<EngineEnvironment> EngineEnvironment::current()
{
    return Facility<EngineEnvironment>::get();
}

QString findServerExecutable(const QString& name)
{
    const QString bundled = resourcesDirectory() + QStringLiteral("/bin/") + name;
    const QFileInfo info(bundled);
    if (info.isFile() && info.isExecutable())
        return info.absoluteFilePath();
    return findOnPath(name);
}

std::optional<QString> EngineEnvironment::authToken() const
{
    return std::nullopt;
}

QUrl EngineEnvironment::apiBaseURL() const
{
    return QUrl(QStringLiteral(QV_API_BASE));
}

QUrl EngineEnvironment::ollamaGenerateURL() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:11434/api/generate"));
}

QString EngineEnvironment::whisperServerPath() const
{
    return findServerExecutable(QStringLiteral("whisper-server"));
}

QString EngineEnvironment::llamaServerPath() const
{
    return findServerExecutable(QStringLiteral("llama-server"));
}

QString EngineEnvironment::modelsDirectory() const
{
    const QString configured = EngineSettings::modelsDir();
    return configured.isEmpty() ? applicationSupportDirectory() + QStringLiteral("/models") : configured;
}

QString EngineEnvironment::asrModelPath() const
{
    const auto& entry = ModelCatalog::speechModel(EngineSettings::asrTier());
    if (auto installed = ModelCatalog::installedURL(entry, modelsDirectory()))
        return *installed;
    const QString bundled = resourcesDirectory() + QStringLiteral("/ggml-model.bin");
    if (QFileInfo::exists(bundled))
        return bundled;
    return ModelCatalog::developerModelsDirectory() + QStringLiteral("/ggml-large-v3-turbo-q8_0.bin");
}

bool EngineEnvironment::hasUsableASRModel() const
{
    if (ModelCatalog::isInstalled(ModelCatalog::speechModel(EngineSettings::asrTier()), modelsDirectory()))
        return true;
    return QFileInfo::exists(resourcesDirectory() + QStringLiteral("/ggml-model.bin"));
}

std::optional<QString> EngineEnvironment::cleanupModelPath() const
{
    const auto& entry = ModelCatalog::cleanupModel(EngineSettings::cleanupTier());
    if (entry.id == QStringLiteral("none") || entry.fileName.isEmpty())
        return std::nullopt;
    const QString path = modelsDirectory() + QLatin1Char('/') + entry.fileName;
    if (ModelCatalog::isValidFile(path, entry))
        return path;
    return std::nullopt;
}

std::optional<QString> EngineEnvironment::vadModelPath() const
{
    const QString bundled = resourcesDirectory() + QStringLiteral("/ggml-silero-v5.1.2.bin");
    if (QFileInfo::exists(bundled))
        return bundled;
    const auto& entry = ModelCatalog::vadModel();
    const QString path = modelsDirectory() + QLatin1Char('/') + entry.fileName;
    if (ModelCatalog::isValidFile(path, entry))
        return path;
    return std::nullopt;
}

namespace {
// Used only until the application core supplies the real prompt texts.
QString minimalPrompt()
{
    return QStringLiteral("Correggi punteggiatura e maiuscole della trascrizione senza cambiare le parole. "
                          "Rispondi solo con il testo corretto.\n\nTrascrizione grezza:\n{TEXT}");
}
} // namespace

QString EngineEnvironment::loadCleanupPrompt() const
{
    return minimalPrompt();
}

QString EngineEnvironment::candidateCleanupPrompt() const
{
    return minimalPrompt();
}

QString EngineEnvironment::cleanupLevelRules(const QString&, AppContext, std::optional<StyleCategory>,
                                             const QString&) const
{
    return minimalPrompt();
}

QString EngineEnvironment::applyStyle(const QString& text, StyleCategory) const
{
    return text;
}

QStringList EngineEnvironment::connectorBiasTerms(const QSet<QString>&, int) const
{
    return {};
}

QStringList EngineEnvironment::appVocabularyHints(const QString&, int) const
{
    return {};
}

DictationDomain EngineEnvironment::dictationDomain(const QString&) const
{
    return DictationDomain::general;
}

QStringList EngineEnvironment::recentTerms(const QString&) const
{
    return {};
}

QStringList EngineEnvironment::supportedLanguageCodes() const
{
    return {QStringLiteral("it"), QStringLiteral("en"), QStringLiteral("es"), QStringLiteral("fr"),
            QStringLiteral("de"), QStringLiteral("pt"), QStringLiteral("ru"), QStringLiteral("zh"),
            QStringLiteral("hi"), QStringLiteral("ar"), QStringLiteral("bn"), QStringLiteral("ur")};
}
