#include "settings/DictationPage.h"

#include "core/SettingsKeys.h"

#include "core/Localization.h"
#include "core/Settings.h"
#include "platform/UserDefaults.h"
#include "settings/SettingsShowcase.h"
#include "settings/SettingsWidgets.h"
#include "uikit/PanelTexts.h"
#include "uikit/QVPanelGroup.h"
#include "uikit/QVPanelPage.h"
#include "uikit/QVPanelSep.h"
#include "uikit/QVPanelToggle.h"

#include <QPointer>
#include <QVBoxLayout>

DictationPage::DictationPage(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = SettingsWidgets::column(this, 0);
    auto* page = new QVPanelPage(translate(QStringLiteral("Dettatura"), QStringLiteral("Dictation")));
    layout->addWidget(page);
    auto* group = new QVPanelGroup(translate(QStringLiteral("Pulizia AI"), QStringLiteral("AI cleanup")));
    const bool enabled = readSetting(SettingsKeys::contextAwareCleanup);
    // The explainer is made again with the switch's value: it dims while cleanup ignores the application.
    auto* holder = new QWidget;
    auto* holderLayout = SettingsWidgets::column(holder, 0);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    auto animation
        = std::make_shared<QPointer<QWidget>>(SettingsShowcase::AICleanupAnimation(enabled, QVTheme::schemeOf(this)));
    holderLayout->addWidget(*animation, 0, Qt::AlignHCenter);
    group->addRow(PanelTexts::block(holder));
    group->addRow(new QVPanelSep);
    group->addRow(new QVPanelToggle(
        translate(QStringLiteral("Adatta la pulizia a ogni app"), QStringLiteral("Adapt cleanup to each app")), {},
        false, enabled, [holderLayout, animation](bool on) {
            UserDefaults::standard().set(SettingsKeys::contextAwareCleanup.name(), on);
            if (*animation)
                (*animation)->deleteLater();
            *animation = SettingsShowcase::AICleanupAnimation(on, QVTheme::schemeOf(holderLayout->parentWidget()));
            holderLayout->addWidget(*animation, 0, Qt::AlignHCenter);
        }));
    page->addContent(group);
}
