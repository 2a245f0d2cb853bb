#pragma once

#include "learning/EditWatchDesktop.h"

// The program's: the desktop's input monitor and frontmost application it is given, the injector's typing flag,
// and the message and terminal applications by their context.
class FacilityEditWatchDesktop final : public EditWatchDesktop {
public:
    FacilityEditWatchDesktop(std::shared_ptr<InputMonitor> input, std::shared_ptr<FrontmostApplication> frontmost);
    [[nodiscard]] std::shared_ptr<InputMonitor> input() override;
    [[nodiscard]] std::shared_ptr<FrontmostApplication> frontmost() override;
    [[nodiscard]] bool programIsTyping() override;
    [[nodiscard]] bool submitsOnReturn(const QString& app) override;

private:
    std::shared_ptr<InputMonitor> m_input;
    std::shared_ptr<FrontmostApplication> m_frontmost;
};
