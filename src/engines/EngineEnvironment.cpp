#include "engines/EngineEnvironment.h"

#include "core/AppFolders.h"
#include "core/CleanupPrompts.h"
#include "core/Endpoints.h"
#include "core/Localization.h"
#include "core/Settings.h"
#include "engines/ModelCatalog.h"
#include "platform/Facility.h"
#include "platform/Log.h"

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

void EngineEnvironment::noteNeutral(const char* input) const
{
    {
        std::lock_guard lock(m_neutralMutex);
        if (m_neutralLogged.contains(input))
            return;
        m_neutralLogged.insert(input);
    }
    qv::log(QStringLiteral("ambiente motori: %1 ancora neutro (nessun sottosistema lo fornisce)")
                .arg(QLatin1String(input)));
}

std::optional<QString> EngineEnvironment::authToken() const
{
    noteNeutral("authToken");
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
    noteNeutral("applyStyle");
    return text;
}

QStringList EngineEnvironment::vocabularyHints() const
{
    noteNeutral("vocabularyHints");
    return {};
}

QStringList EngineEnvironment::connectorBiasTerms(const QSet<QString>&, int) const
{
    noteNeutral("connectorBiasTerms");
    return {};
}

QString EngineEnvironment::currentApp() const
{
    noteNeutral("currentApp");
    return {};
}

QStringList EngineEnvironment::appVocabularyHints(const QString&, int) const
{
    noteNeutral("appVocabularyHints");
    return {};
}

QString EngineEnvironment::dictationDomain(const QString&) const
{
    noteNeutral("dictationDomain");
    return QStringLiteral("general");
}

QStringList EngineEnvironment::recentTerms(const QString&) const
{
    noteNeutral("recentTerms");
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
