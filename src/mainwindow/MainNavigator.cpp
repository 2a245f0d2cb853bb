/*
 * Each setter stores the new value before emitting, so a slot reading the navigator back already
 * sees it; repeating the current value emits nothing.
 */
#include "mainwindow/MainNavigator.h"

#include "platform/Log.h"

void MainNavigator::setSection(MainSection section)
{
    if (section == m_section)
        return;
    m_section = section;
    qv::log(QStringLiteral("finestra principale: sezione ") + MainSections::rawValue(section));
    Q_EMIT sectionChanged(section);
}

void MainNavigator::setAssistantOpen(bool open)
{
    if (open == m_assistantOpen)
        return;
    m_assistantOpen = open;
    Q_EMIT assistantOpenChanged(open);
}
