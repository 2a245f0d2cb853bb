/*
 * Joins the assistant to the main window by passing the same sections and settings to the snapshot
 * and to each action; sections must not be null, since both calls dereference it.
 */
#include "assistant/SectionsAssistantProgram.h"

#include "assistant/AssistantChatModel.h"
#include "mainwindow/MainSectionRouting.h"

SectionsAssistantProgram::SectionsAssistantProgram(std::shared_ptr<MainSectionRouting> sections, UserDefaults& defaults)
    : m_sections(std::move(sections))
    , m_defaults(defaults)
{
}

QJsonObject SectionsAssistantProgram::context()
{
    return AssistantChatModel::settingsSnapshot(m_sections->shownSection(), m_defaults);
}

AssistantActionResult SectionsAssistantProgram::perform(const AssistantAction& action)
{
    return action.perform(*m_sections, m_defaults);
}
