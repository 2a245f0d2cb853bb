#include "settings/SettingsNavigator.h"

SettingsNavigator::SettingsNavigator(QObject* parent)
    : QObject(parent)
{
}

void SettingsNavigator::setTab(const QString& tab)
{
    m_tab = tab;
    // Every request is delivered, also the same id again: the window grows for "dev" each time.
    Q_EMIT tabChanged(tab);
}
