#pragma once

#include "assistant/AssistantAction.h"
#include "core/SlotInventory.h"

#include <QJsonObject>

// What the assistant reads of the program and does in it: the settings snapshot sent with a request, and the
// proposals it performs. Main thread.
class AssistantProgram {
public:
    virtual ~AssistantProgram() = default;
    [[nodiscard]] virtual QJsonObject context() = 0;
    [[nodiscard]] virtual AssistantActionResult perform(const AssistantAction& action) = 0;
};

// No program: an empty snapshot, and every proposal fails with a line that says so.
class NullAssistantProgram final : public AssistantProgram, public NullRole {
public:
    [[nodiscard]] QJsonObject context() override;
    [[nodiscard]] AssistantActionResult perform(const AssistantAction& action) override;
};
