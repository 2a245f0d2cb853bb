#include "learning/LocalReviewerModel.h"

#include "core/AppFolders.h"
#include "engines/LlamaServer.h"
#include "engines/OllamaClient.h"

#include <chrono>

std::optional<QString> LocalReviewerModel::answer(const QString& prompt)
{
    if (cleanupModelURL()) {
        if (auto reply = LlamaServer::chat(prompt, std::chrono::seconds(60)))
            return reply;
    }
    return OllamaClient::ollamaGenerate(prompt);
}
