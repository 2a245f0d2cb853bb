#include "engines/EngineSettings.h"

#include "core/SettingsKeys.h"

#include "core/Localization.h"
#include "core/Settings.h"
#include "platform/UserDefaults.h"

namespace {
QString stringOr(const char* key, const QString& fallback)
{
    return UserDefaults::standard().stringValue(QString::fromLatin1(key)).value_or(fallback);
}
} // namespace

namespace EngineSettings {
QString cleanupLevel() { return stringOr("cleanupLevel", QStringLiteral("medium")); }
bool cleanupCloud() { return readSetting(SettingsKeys::cleanupCloud); }
bool customPromptEnabled() { return readSetting(SettingsKeys::customPromptEnabled); }
bool candidatePromptEnabled() { return readSetting(SettingsKeys::candidatePromptEnabled); }
int cleanupMinChars() { return int(::cleanupMinChars()); }
QString dictationLanguage() { return ::dictationLanguage(); }
QString primaryDictationLanguage() { return ::primaryDictationLanguage(); }
QString ollamaModel() { return stringOr("cleanupModel", QStringLiteral("gemma3:4b")); }
QString asrEngine() { return stringOr("asrEngine", QStringLiteral("cloud")); }
bool asrCloudFallbackLocal() { return readSetting(SettingsKeys::asrCloudFallbackLocal); }
bool debugMode() { return readSetting(SettingsKeys::debugMode); }
bool vadEnabled() { return readSetting(SettingsKeys::vadEnabled); }
float vadThreshold() { return defaultsFloat(QStringLiteral("vadThreshold"), 0.5f); }
int vadMinSpeechMs() { return int(::vadMinSpeechMs()); }
int vadSpeechPadMs() { return int(::vadSpeechPadMs()); }
bool domainAdaptive() { return readSetting(SettingsKeys::domainAdaptive); }
bool contextBias() { return readSetting(SettingsKeys::contextBias); }
QString modelMirrorBase() { return ::modelMirrorBase().value_or(QString()).trimmed(); }
QString asrTier() { return stringOr("asrTier", QStringLiteral("best")); }
QString cleanupTier() { return stringOr("cleanupTier", QStringLiteral("none")); }
QString modelsDir() { return stringOr("modelsDir", QString()); }
} // namespace EngineSettings
