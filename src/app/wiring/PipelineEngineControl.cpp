/*
 * Passes the delegate's engine commands on to the static functions of the servers and the cleaner,
 * giving those that need it the environment received at construction. It keeps no record of what
 * was started, and the stops pass nothing on.
 */
#include "app/wiring/PipelineEngineControl.h"

#include "core/AppFolders.h"
#include "engines/Cleaner.h"
#include "engines/LlamaServer.h"
#include "engines/OrphanServers.h"
#include "engines/WhisperServer.h"
#include "platform/Clock.h"

PipelineEngineControl::PipelineEngineControl(const UserDefaults& defaults,
    std::shared_ptr<const ModelCatalogLookup> models, std::shared_ptr<const EngineEnvironment> environment)
    : m_defaults(defaults)
    , m_models(std::move(models))
    , m_environment(std::move(environment))
{
}

void PipelineEngineControl::startSpeechServer()
{
    WhisperServer::start(m_environment);
}

void PipelineEngineControl::stopSpeechServer()
{
    WhisperServer::stop();
}

void PipelineEngineControl::startLanguageModelServer()
{
    // The environment is dereferenced here, so it must not be null; the speech server is handed
    // the shared pointer itself.
    LlamaServer::start(*m_environment);
}

void PipelineEngineControl::stopLanguageModelServer()
{
    LlamaServer::stop();
}

bool PipelineEngineControl::needsLocalEngine() const
{
    return Cleaner::needsLocalEngine(*m_environment);
}

void PipelineEngineControl::killOrphanServers()
{
    OrphanServers::killOrphanServers(*m_environment);
}

void PipelineEngineControl::ensureVADModel()
{
    WhisperServer::ensureVADModel(m_environment, Scheduler::main());
}

bool PipelineEngineControl::hasUsableASRModel() const
{
    // The leading :: picks the free function; without it the name would find this method, which
    // takes no arguments.
    return ::hasUsableASRModel(m_defaults, *m_models);
}
