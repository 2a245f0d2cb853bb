#pragma once

#include <QString>
#include <memory>

class UserDefaults;

// The local engines as the delegate starts and stops them, and the model check that gates them.
// Its owner's subsystem provides the real implementation; makeNull() does nothing and answers no, but counts a
// bundled speech model as usable (with the model's choice read in the store given).
class EngineControl {
public:
    virtual ~EngineControl() = default;
    virtual void startSpeechServer() = 0;
    virtual void stopSpeechServer() = 0;
    virtual void startLanguageModelServer() = 0;
    virtual void stopLanguageModelServer() = 0;
    [[nodiscard]] virtual bool needsLocalEngine() const = 0;
    virtual void killOrphanServers() = 0;
    virtual void ensureVADModel() = 0;
    [[nodiscard]] virtual bool hasUsableASRModel() const = 0;

    [[nodiscard]] static std::shared_ptr<EngineControl> makeNull(const UserDefaults& defaults);
};
