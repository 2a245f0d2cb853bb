#include "engines/EngineSettings.h"

#include "core/SettingsKeys.h"

#include "core/Localization.h"
#include "core/Settings.h"
#include "platform/UserDefaults.h"

namespace EngineSettings {
QString cleanupLevel() { return readSetting(SettingsKeys::cleanupLevel); }
bool cleanupCloud() { return readSetting(SettingsKeys::cleanupCloud); }
bool customPromptEnabled() { return readSetting(SettingsKeys::customPromptEnabled); }
bool candidatePromptEnabled() { return readSetting(SettingsKeys::candidatePromptEnabled); }
int cleanupMinChars() { return int(::cleanupMinChars()); }
QString dictationLanguage() { return ::dictationLanguage(); }
QString primaryDictationLanguage() { return ::primaryDictationLanguage(); }
QString ollamaModel() { return readSetting(SettingsKeys::cleanupModel); }
QString asrEngine() { return readSetting(SettingsKeys::asrEngine); }
bool asrCloudFallbackLocal() { return readSetting(SettingsKeys::asrCloudFallbackLocal); }
bool debugMode() { return readSetting(SettingsKeys::debugMode); }
bool vadEnabled() { return readSetting(SettingsKeys::vadEnabled); }
float vadThreshold() { return float(readSetting(SettingsKeys::vadThreshold)); }
int vadMinSpeechMs() { return int(::vadMinSpeechMs()); }
int vadSpeechPadMs() { return int(::vadSpeechPadMs()); }
bool domainAdaptive() { return readSetting(SettingsKeys::domainAdaptive); }
bool contextBias() { return readSetting(SettingsKeys::contextBias); }
QString modelMirrorBase() { return ::modelMirrorBase().value_or(QString()).trimmed(); }
QString asrTier() { return readSetting(SettingsKeys::asrTier); }
QString cleanupTier() { return readSetting(SettingsKeys::cleanupTier); }
QString modelsDir() { return readSetting(SettingsKeys::modelsDir); }
} // namespace EngineSettings
