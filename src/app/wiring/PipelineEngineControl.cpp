#include "app/wiring/PipelineEngineControl.h"

#include "core/AppFolders.h"
#include "engines/Cleaner.h"
#include "engines/LlamaServer.h"
#include "engines/OrphanServers.h"
#include "engines/WhisperServer.h"

PipelineEngineControl::PipelineEngineControl(std::shared_ptr<const ModelCatalogLookup> models)
    : m_models(std::move(models))
{
}

void PipelineEngineControl::startSpeechServer()
{
    WhisperServer::start();
}

void PipelineEngineControl::stopSpeechServer()
{
    WhisperServer::stop();
}

void PipelineEngineControl::startLanguageModelServer()
{
    LlamaServer::start();
}

void PipelineEngineControl::stopLanguageModelServer()
{
    LlamaServer::stop();
}

bool PipelineEngineControl::needsLocalEngine() const
{
    return Cleaner::needsLocalEngine();
}

void PipelineEngineControl::killOrphanServers()
{
    OrphanServers::killOrphanServers();
}

void PipelineEngineControl::ensureVADModel()
{
    WhisperServer::ensureVADModel();
}

bool PipelineEngineControl::hasUsableASRModel() const
{
    return ::hasUsableASRModel(*m_models);
}
