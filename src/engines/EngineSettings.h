#pragma once

#include <QString>

// The defaults keys the engines read on every use, with their defaults in code: the application
// core's accessors where it has one, else the key read here.
namespace EngineSettings {
QString cleanupLevel();        // "medium"
bool cleanupCloud();           // true
bool customPromptEnabled();    // false
bool candidatePromptEnabled(); // false
int cleanupMinChars();         // 50
QString dictationLanguage();   // "it"
QString primaryDictationLanguage(); // "it"
QString ollamaModel();         // key cleanupModel, "gemma3:4b"
QString asrEngine();           // "cloud"
bool asrCloudFallbackLocal();  // true
bool debugMode();              // false
bool vadEnabled();             // true
float vadThreshold();          // 0.5
int vadMinSpeechMs();          // 120
int vadSpeechPadMs();          // 200
bool domainAdaptive();         // true
bool contextBias();            // true
QString modelMirrorBase();     // trimmed; empty when unset
QString asrTier();             // "best"
QString cleanupTier();         // "none"
QString modelsDir();           // empty when unset
} // namespace EngineSettings
