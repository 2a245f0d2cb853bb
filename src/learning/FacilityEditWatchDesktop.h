#pragma once

#include "learning/EditWatchDesktop.h"

// The program's: the shared input and frontmost-application facilities, the injector's typing flag, and the
// message and terminal applications by their context.
class FacilityEditWatchDesktop final : public EditWatchDesktop {
public:
    [[nodiscard]] std::shared_ptr<InputMonitor> input() override;
    [[nodiscard]] std::shared_ptr<FrontmostApplication> frontmost() override;
    [[nodiscard]] bool programIsTyping() override;
    [[nodiscard]] bool submitsOnReturn(const QString& app) override;
};
