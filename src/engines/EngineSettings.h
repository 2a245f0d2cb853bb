#pragma once

#include <QString>

class UserDefaults;

// The defaults keys the engines read on every use, with their defaults in code: the application
// core's accessors where it has one, else the key read here.
namespace EngineSettings {
QString cleanupLevel(); // "medium"
bool cleanupCloud(); // true
bool customPromptEnabled(); // false
bool candidatePromptEnabled(); // false
int cleanupMinChars(); // 50
QString dictationLanguage(); // "it"
QString primaryDictationLanguage(); // "it"
QString ollamaModel(); // key cleanupModel, "gemma3:4b"
QString asrEngine(); // "cloud"
bool asrCloudFallbackLocal(); // true
bool debugMode(); // false
bool vadEnabled(); // true
float vadThreshold(); // 0.5
int vadMinSpeechMs(); // 120
int vadSpeechPadMs(); // 200
bool domainAdaptive(); // true
bool contextBias(); // true
QString modelMirrorBase(); // trimmed; empty when unset
QString asrTier(); // "best"
QString cleanupTier(); // "none"
QString modelsDir(); // empty when unset
// The same, reading the store given (the forms above read the standard store, for callers not handed one yet).
QString cleanupLevel(const UserDefaults& defaults);
bool cleanupCloud(const UserDefaults& defaults);
bool customPromptEnabled(const UserDefaults& defaults);
bool candidatePromptEnabled(const UserDefaults& defaults);
int cleanupMinChars(const UserDefaults& defaults);
QString dictationLanguage(const UserDefaults& defaults);
QString primaryDictationLanguage(const UserDefaults& defaults);
QString ollamaModel(const UserDefaults& defaults);
QString asrEngine(const UserDefaults& defaults);
bool asrCloudFallbackLocal(const UserDefaults& defaults);
bool debugMode(const UserDefaults& defaults);
bool vadEnabled(const UserDefaults& defaults);
float vadThreshold(const UserDefaults& defaults);
int vadMinSpeechMs(const UserDefaults& defaults);
int vadSpeechPadMs(const UserDefaults& defaults);
bool domainAdaptive(const UserDefaults& defaults);
bool contextBias(const UserDefaults& defaults);
QString modelMirrorBase(const UserDefaults& defaults);
QString asrTier(const UserDefaults& defaults);
QString cleanupTier(const UserDefaults& defaults);
QString modelsDir(const UserDefaults& defaults);
} // namespace EngineSettings
