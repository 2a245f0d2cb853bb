#include "app/shell/EngineControl.h"

namespace {
class NullEngineControl final : public EngineControl {
public:
    void startSpeechServer() override {}
    void stopSpeechServer() override {}
    void startLanguageModelServer() override {}
    void stopLanguageModelServer() override {}
    bool needsLocalEngine() const override { return false; }
    void killOrphanServers() override {}
    void ensureVADModel() override {}
    bool hasUsableASRModel() const override { return false; }
};
} // namespace

std::shared_ptr<EngineControl> EngineControl::makeNull() { return std::make_shared<NullEngineControl>(); }
