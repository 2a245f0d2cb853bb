/*
 * Puts a prompt to a local language model and returns its reply. The model server is tried first
 * if a cleanup model is found, with a 60-second limit; if it gives no reply, Ollama is asked too.
 */
#include "learning/LocalReviewerModel.h"

#include "core/AppFolders.h"
#include "engines/EngineEnvironment.h"
#include "engines/LlamaServer.h"
#include "engines/OllamaClient.h"

#include <chrono>

LocalReviewerModel::LocalReviewerModel(
    std::shared_ptr<const ModelCatalogLookup> models, std::shared_ptr<const EngineEnvironment> engines)
    : m_models(std::move(models))
    , m_engines(std::move(engines))
{
}

std::optional<QString> LocalReviewerModel::answer(const QString& prompt)
{
    if (cleanupModelURL(m_engines->defaults(), *m_models)) {
        if (auto reply = LlamaServer::chat(*m_engines, prompt, std::chrono::seconds(60)))
            return reply;
    }
    return OllamaClient::ollamaGenerate(*m_engines, prompt);
}
