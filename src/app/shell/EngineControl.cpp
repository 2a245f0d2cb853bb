#include "app/shell/EngineControl.h"

#include "core/AppFolders.h"

namespace {
class NullEngineControl final : public EngineControl {
public:
    void startSpeechServer() override { }
    void stopSpeechServer() override { }
    void startLanguageModelServer() override { }
    void stopLanguageModelServer() override { }
    bool needsLocalEngine() const override { return false; }
    void killOrphanServers() override { }
    void ensureVADModel() override { }
    // Without the engines there is no catalog: only a bundled model counts.
    bool hasUsableASRModel() const override { return ::hasUsableASRModel(m_models); }

private:
    NullModelCatalogLookup m_models;
};
} // namespace

std::shared_ptr<EngineControl> EngineControl::makeNull()
{
    return std::make_shared<NullEngineControl>();
}
