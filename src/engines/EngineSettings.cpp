#include "engines/EngineSettings.h"

#include "platform/UserDefaults.h"

namespace {
bool boolOr(const char* key, bool fallback)
{
    const QString name = QString::fromLatin1(key);
    return UserDefaults::standard().contains(name) ? UserDefaults::standard().boolValue(name) : fallback;
}
qint64 integerOr(const char* key, qint64 fallback)
{
    const QString name = QString::fromLatin1(key);
    return UserDefaults::standard().contains(name) ? UserDefaults::standard().integerValue(name) : fallback;
}
double doubleOr(const char* key, double fallback)
{
    const QString name = QString::fromLatin1(key);
    return UserDefaults::standard().contains(name) ? UserDefaults::standard().doubleValue(name) : fallback;
}
QString stringOr(const char* key, const QString& fallback)
{
    return UserDefaults::standard().stringValue(QString::fromLatin1(key)).value_or(fallback);
}
} // namespace

namespace EngineSettings {
QString cleanupLevel() { return stringOr("cleanupLevel", QStringLiteral("medium")); }
bool cleanupCloud() { return boolOr("cleanupCloud", true); }
bool customPromptEnabled() { return boolOr("customPromptEnabled", false); }
bool candidatePromptEnabled() { return boolOr("candidatePromptEnabled", false); }
int cleanupMinChars() { return int(integerOr("cleanupMinChars", 50)); }
QString dictationLanguage() { return stringOr("dictationLanguage", QStringLiteral("it")); }
QString primaryDictationLanguage() { return stringOr("primaryDictationLanguage", QStringLiteral("it")); }
QString ollamaModel() { return stringOr("cleanupModel", QStringLiteral("gemma3:4b")); }
QString asrEngine() { return stringOr("asrEngine", QStringLiteral("cloud")); }
bool asrCloudFallbackLocal() { return boolOr("asrCloudFallbackLocal", true); }
bool debugMode() { return boolOr("debugMode", false); }
bool vadEnabled() { return boolOr("vadEnabled", true); }
float vadThreshold() { return float(doubleOr("vadThreshold", 0.5)); }
int vadMinSpeechMs() { return int(integerOr("vadMinSpeechMs", 120)); }
int vadSpeechPadMs() { return int(integerOr("vadSpeechPadMs", 200)); }
bool domainAdaptive() { return boolOr("domainAdaptive", true); }
bool contextBias() { return boolOr("contextBias", true); }
QString modelMirrorBase() { return stringOr("modelMirrorBase", QString()).trimmed(); }
QString asrTier() { return stringOr("asrTier", QStringLiteral("best")); }
QString cleanupTier() { return stringOr("cleanupTier", QStringLiteral("none")); }
QString modelsDir() { return stringOr("modelsDir", QString()); }
} // namespace EngineSettings
