#pragma once

#include "assistant/AssistantProgram.h"

#include <memory>

class MainSectionRouting;
class UserDefaults;

// The program's: the settings snapshot naming the section the main window shows, and the proposals performed on
// the settings in defaults (which outlives the program) and that window's sections.
class SectionsAssistantProgram final : public AssistantProgram {
public:
    SectionsAssistantProgram(std::shared_ptr<MainSectionRouting> sections, UserDefaults& defaults);
    [[nodiscard]] QJsonObject context() override;
    [[nodiscard]] AssistantActionResult perform(const AssistantAction& action) override;
    [[nodiscard]] const std::shared_ptr<MainSectionRouting>& sections() const { return m_sections; }

private:
    std::shared_ptr<MainSectionRouting> m_sections;
    UserDefaults& m_defaults;
};
