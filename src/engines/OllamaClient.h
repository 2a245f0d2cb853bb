#pragma once

#include "platform/HttpClient.h"

#include <QString>

#include <optional>

class EngineEnvironment;

// The user's own Ollama service: blocking and streamed generation, and a warm-up that loads the model.
namespace OllamaClient {
QByteArray generationBody(const QString& prompt, bool stream);
QByteArray warmUpBody();
// The whole "response" of a blocking generation (an empty one counts), or nothing.
std::optional<QString> ollamaGenerate(const EngineEnvironment& environment, const QString& prompt);
HttpRequest ollamaRequest(const EngineEnvironment& environment, const QString& prompt);
// Sent without waiting; the reply is ignored.
void sendWarmUp(const EngineEnvironment& environment);
} // namespace OllamaClient
