#pragma once

#include "platform/HttpClient.h"

#include <QString>

#include <optional>

// The user's own Ollama service: blocking and streamed generation, and a warm-up that loads the model.
namespace OllamaClient {
QByteArray generationBody(const QString& prompt, bool stream);
QByteArray warmUpBody();
// The whole "response" of a blocking generation (an empty one counts), or nothing.
std::optional<QString> ollamaGenerate(const QString& prompt);
HttpRequest ollamaRequest(const QString& prompt);
// Sent without waiting; the reply is ignored.
void sendWarmUp();
} // namespace OllamaClient
