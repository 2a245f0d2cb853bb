/*
 * Reads the engines' settings from a store at the moment of each call; nothing is cached here, so
 * a changed setting counts from the next read. The forms that take a store do the work, either
 * through readSetting with a key or through a global accessor of the same name. The forms without
 * arguments pass them the standard store. Six names exist both here and globally, and their calls
 * must be qualified.
 */
#include "engines/EngineSettings.h"

#include "core/SettingsKeys.h"

#include "core/Localization.h"
#include "core/Settings.h"
#include "platform/UserDefaults.h"

namespace EngineSettings {
QString cleanupLevel(const UserDefaults& defaults)
{
    return readSetting(defaults, SettingsKeys::cleanupLevel);
}
bool cleanupCloud(const UserDefaults& defaults)
{
    return readSetting(defaults, SettingsKeys::cleanupCloud);
}
bool customPromptEnabled(const UserDefaults& defaults)
{
    return readSetting(defaults, SettingsKeys::customPromptEnabled);
}
bool candidatePromptEnabled(const UserDefaults& defaults)
{
    return readSetting(defaults, SettingsKeys::candidatePromptEnabled);
}
int cleanupMinChars(const UserDefaults& defaults)
{
    // The leading :: picks the global accessor. Unqualified, the name would match this namespace's
    // function as well, and the call would be ambiguous. The same holds for the other accessors
    // called with :: below.
    return int(::cleanupMinChars(defaults));
}
QString dictationLanguage(const UserDefaults& defaults)
{
    return ::dictationLanguage(defaults);
}
QString primaryDictationLanguage(const UserDefaults& defaults)
{
    return ::primaryDictationLanguage(defaults);
}
QString ollamaModel(const UserDefaults& defaults)
{
    // The key is cleanupModel, not a name of its own: whoever changes that setting changes the
    // Ollama model.
    return readSetting(defaults, SettingsKeys::cleanupModel);
}
QString asrEngine(const UserDefaults& defaults)
{
    return readSetting(defaults, SettingsKeys::asrEngine);
}
bool asrCloudFallbackLocal(const UserDefaults& defaults)
{
    return readSetting(defaults, SettingsKeys::asrCloudFallbackLocal);
}
bool debugMode(const UserDefaults& defaults)
{
    return readSetting(defaults, SettingsKeys::debugMode);
}
bool vadEnabled(const UserDefaults& defaults)
{
    return readSetting(defaults, SettingsKeys::vadEnabled);
}
float vadThreshold(const UserDefaults& defaults)
{
    // Narrowed to float, so compare the result with a tolerance rather than with the stored value.
    return float(readSetting(defaults, SettingsKeys::vadThreshold));
}
int vadMinSpeechMs(const UserDefaults& defaults)
{
    return int(::vadMinSpeechMs(defaults));
}
int vadSpeechPadMs(const UserDefaults& defaults)
{
    return int(::vadSpeechPadMs(defaults));
}
bool domainAdaptive(const UserDefaults& defaults)
{
    return readSetting(defaults, SettingsKeys::domainAdaptive);
}
bool contextBias(const UserDefaults& defaults)
{
    return readSetting(defaults, SettingsKeys::contextBias);
}
QString modelMirrorBase(const UserDefaults& defaults)
{
    // An unset value and one made only of spaces both come out as an empty string, so callers need
    // a single isEmpty() test.
    return ::modelMirrorBase(defaults).value_or(QString()).trimmed();
}
QString asrTier(const UserDefaults& defaults)
{
    return readSetting(defaults, SettingsKeys::asrTier);
}
QString cleanupTier(const UserDefaults& defaults)
{
    return readSetting(defaults, SettingsKeys::cleanupTier);
}
QString modelsDir(const UserDefaults& defaults)
{
    return readSetting(defaults, SettingsKeys::modelsDir);
}

// The same in the standard store, for the callers not handed one yet.
QString cleanupLevel()
{
    // The argument selects the overload that takes a store, so this is not a recursion.
    return cleanupLevel(standardDefaults());
}
bool cleanupCloud()
{
    return cleanupCloud(standardDefaults());
}
bool customPromptEnabled()
{
    return customPromptEnabled(standardDefaults());
}
bool candidatePromptEnabled()
{
    return candidatePromptEnabled(standardDefaults());
}
int cleanupMinChars()
{
    // The qualifier is required: UserDefaults is a global type, so argument-dependent lookup would
    // also find ::cleanupMinChars and the call would be ambiguous. It matters for each name that
    // has a global accessor too.
    return EngineSettings::cleanupMinChars(standardDefaults());
}
QString dictationLanguage()
{
    return EngineSettings::dictationLanguage(standardDefaults());
}
QString primaryDictationLanguage()
{
    return EngineSettings::primaryDictationLanguage(standardDefaults());
}
QString ollamaModel()
{
    return ollamaModel(standardDefaults());
}
QString asrEngine()
{
    return asrEngine(standardDefaults());
}
bool asrCloudFallbackLocal()
{
    return asrCloudFallbackLocal(standardDefaults());
}
bool debugMode()
{
    return debugMode(standardDefaults());
}
bool vadEnabled()
{
    return vadEnabled(standardDefaults());
}
float vadThreshold()
{
    return vadThreshold(standardDefaults());
}
int vadMinSpeechMs()
{
    return EngineSettings::vadMinSpeechMs(standardDefaults());
}
int vadSpeechPadMs()
{
    return EngineSettings::vadSpeechPadMs(standardDefaults());
}
bool domainAdaptive()
{
    return domainAdaptive(standardDefaults());
}
bool contextBias()
{
    return contextBias(standardDefaults());
}
QString modelMirrorBase()
{
    // Qualified for the same reason, and it keeps the trimming, which a direct call to the global
    // accessor would lose.
    return EngineSettings::modelMirrorBase(standardDefaults());
}
QString asrTier()
{
    return asrTier(standardDefaults());
}
QString cleanupTier()
{
    return cleanupTier(standardDefaults());
}
QString modelsDir()
{
    return modelsDir(standardDefaults());
}
} // namespace EngineSettings
