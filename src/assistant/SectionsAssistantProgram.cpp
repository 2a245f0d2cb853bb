#include "assistant/SectionsAssistantProgram.h"

#include "assistant/AssistantChatModel.h"
#include "mainwindow/MainSectionRouting.h"

SectionsAssistantProgram::SectionsAssistantProgram(std::shared_ptr<MainSectionRouting> sections)
    : m_sections(std::move(sections))
{
}

QJsonObject SectionsAssistantProgram::context()
{
    return AssistantChatModel::settingsSnapshot(m_sections->shownSection());
}

AssistantActionResult SectionsAssistantProgram::perform(const AssistantAction& action)
{
    return action.perform(*m_sections);
}
