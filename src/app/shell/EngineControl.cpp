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
    // The model check is the application core's, whether or not the engines are built.
    bool hasUsableASRModel() const override { return ::hasUsableASRModel(); }
};
} // namespace

std::shared_ptr<EngineControl> EngineControl::makeNull()
{
    return std::make_shared<NullEngineControl>();
}
