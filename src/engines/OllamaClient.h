#pragma once

#include "platform/HttpClient.h"

#include <QString>

#include <optional>

class EngineEnvironment;
class UserDefaults;

// The user's own Ollama service: blocking and streamed generation, and a warm-up that loads the model.
namespace OllamaClient {
QByteArray generationBody(const UserDefaults& defaults, const QString& prompt, bool stream);
QByteArray warmUpBody(const UserDefaults& defaults);
// The whole "response" of a blocking generation (an empty one counts), or nothing.
std::optional<QString> ollamaGenerate(const EngineEnvironment& environment, const QString& prompt);
HttpRequest ollamaRequest(const EngineEnvironment& environment, const QString& prompt);
// Sent without waiting; the reply is ignored.
void sendWarmUp(const EngineEnvironment& environment);
} // namespace OllamaClient
