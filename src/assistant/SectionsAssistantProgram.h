#pragma once

#include "assistant/AssistantProgram.h"

#include <memory>

class MainSectionRouting;

// The program's: the settings snapshot naming the section the main window shows, and the proposals performed on
// the program's settings and that window's sections.
class SectionsAssistantProgram final : public AssistantProgram {
public:
    explicit SectionsAssistantProgram(std::shared_ptr<MainSectionRouting> sections);
    [[nodiscard]] QJsonObject context() override;
    [[nodiscard]] AssistantActionResult perform(const AssistantAction& action) override;
    [[nodiscard]] const std::shared_ptr<MainSectionRouting>& sections() const { return m_sections; }

private:
    std::shared_ptr<MainSectionRouting> m_sections;
};
