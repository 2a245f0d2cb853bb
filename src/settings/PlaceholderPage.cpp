#include "settings/PlaceholderPage.h"

#include "core/SettingsKeys.h"

#include "core/Localization.h"
#include "core/Settings.h"
#include "settings/AgentsGroup.h"
#include "settings/SettingsPageIds.h"
#include "settings/SettingsWidgets.h"
#include "uikit/PanelTexts.h"
#include "uikit/QVPanelGroup.h"
#include "uikit/QVPanelPage.h"

#include <QVBoxLayout>

PlaceholderPage::PlaceholderPage(
    const QString& pageId, const QString& title, std::shared_ptr<const NotchedScreen> screens, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(pageId);
    auto* layout = SettingsWidgets::column(this, 0);
    auto* page = new QVPanelPage(title);
    layout->addWidget(page);
    auto* group = new QVPanelGroup;
    group->addRow(PanelTexts::block(SettingsWidgets::quietText(
        translate(QStringLiteral("Questa pagina arriva con una prossima versione (%1).").arg(pageId),
            QStringLiteral("This page comes with a later version (%1).").arg(pageId)),
        13, true)));
    page->addContent(group);
    // The setting is read once, during construction, so a later change does not add or remove the
    // group on a page already built.
    if (pageId == SettingsPageIds::mcp && readSetting(SettingsKeys::agentBridge))
        page->addContent(new AgentsGroup(std::move(screens)));
}
