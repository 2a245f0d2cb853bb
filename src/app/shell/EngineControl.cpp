/*
 * Supplies an engine control for when there are no local engines: starts and stops are no-ops and
 * no engine is reported as needed. The model check is still a real one, made against the stored
 * settings and an empty catalog.
 */
#include "app/shell/EngineControl.h"

#include "core/AppFolders.h"

namespace {
class NullEngineControl final : public EngineControl {
public:
    explicit NullEngineControl(const UserDefaults& defaults)
        : m_defaults(defaults)
    {
    }
    void startSpeechServer() override { }
    void stopSpeechServer() override { }
    void startLanguageModelServer() override { }
    void stopLanguageModelServer() override { }
    bool needsLocalEngine() const override { return false; }
    void killOrphanServers() override { }
    void ensureVADModel() override { }
    // Without the engines there is no catalog: only a bundled model counts.
    bool hasUsableASRModel() const override { return ::hasUsableASRModel(m_defaults, m_models); }

private:
    // Kept by reference, so the settings store must outlive this object.
    const UserDefaults& m_defaults;
    NullModelCatalogLookup m_models;
};
} // namespace

std::shared_ptr<EngineControl> EngineControl::makeNull(const UserDefaults& defaults)
{
    return std::make_shared<NullEngineControl>(defaults);
}
