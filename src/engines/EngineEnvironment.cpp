#include "engines/EngineEnvironment.h"

#include "core/AppFolders.h"
#include "core/CleanupPrompts.h"
#include "core/Endpoints.h"
#include "core/Localization.h"
#include "core/Settings.h"
#include "engines/ModelCatalog.h"
#include "platform/Facility.h"

std::shared_ptr<EngineEnvironment> EngineEnvironment::makeNull()
{
    // The core's model locations need the catalog; the first use of the engines provides it.
    static std::once_flag installed;
    std::call_once(installed, [] { ModelCatalog::installAppLookup(); });
    return std::make_shared<EngineEnvironment>();
}

std::shared_ptr<EngineEnvironment> EngineEnvironment::current()
{
    return Facility<EngineEnvironment>::get();
}

std::optional<QString> EngineEnvironment::authToken() const
{
    return std::nullopt;
}

QUrl EngineEnvironment::apiBaseURL() const { return ::apiBaseURL(); }
QUrl EngineEnvironment::ollamaGenerateURL() const { return ::ollamaGenerateURL(); }
QString EngineEnvironment::whisperServerPath() const { return ::whisperServerURL(); }
QString EngineEnvironment::llamaServerPath() const { return ::llamaServerURL(); }
QString EngineEnvironment::modelsDirectory() const { return ::modelsDirectory(); }
QString EngineEnvironment::asrModelPath() const { return ::asrModelURL(); }
bool EngineEnvironment::hasUsableASRModel() const { return ::hasUsableASRModel(); }
std::optional<QString> EngineEnvironment::cleanupModelPath() const { return ::cleanupModelURL(); }
std::optional<QString> EngineEnvironment::vadModelPath() const { return ::vadModelURL(); }

QString EngineEnvironment::loadCleanupPrompt() const { return ::loadCleanupPrompt(); }
QString EngineEnvironment::candidateCleanupPrompt() const { return ::candidateCleanupPrompt(); }

QString EngineEnvironment::cleanupLevelRules(const QString& level, CleanupContext context,
                                             std::optional<StyleCategory> category, const QString& text) const
{
    return ::cleanupLevelRules(level, rawValue(context), category, userDataDirectory(), text);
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

QString EngineEnvironment::dictationDomain(const QString&) const
{
    return QStringLiteral("general");
}

QStringList EngineEnvironment::recentTerms(const QString&) const
{
    return {};
}

QStringList EngineEnvironment::allDictionaryTerms() const
{
    return ::dictionaryTerms();
}

QStringList EngineEnvironment::supportedLanguageCodes() const
{
    return ::supportedLanguageCodes();
}
