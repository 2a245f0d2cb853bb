/*
 * Builds a page with a single group: an explanatory animation above a toggle, both starting from
 * the same stored value. Switching the toggle writes the setting and then hands the new value to
 * the animation, so the two stay in step.
 */
#include "settings/DictationPage.h"

#include "core/SettingsKeys.h"

#include "core/Localization.h"
#include "core/Settings.h"
#include "onboarding/showcase/AICleanupAnimation.h"
#include "platform/UserDefaults.h"
#include "settings/SettingsHost.h"
#include "settings/SettingsShowcase.h"
#include "settings/SettingsWidgets.h"
#include "uikit/PanelTexts.h"
#include "uikit/QVPanelGroup.h"
#include "uikit/QVPanelPage.h"
#include "uikit/QVPanelSep.h"
#include "uikit/QVPanelToggle.h"

#include <QPointer>
#include <QVBoxLayout>

DictationPage::DictationPage(SettingsHost& host, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = SettingsWidgets::column(this, 0);
    auto* page = new QVPanelPage(translate(QStringLiteral("Dettatura"), QStringLiteral("Dictation")));
    layout->addWidget(page);
    auto* group = new QVPanelGroup(translate(QStringLiteral("Pulizia AI"), QStringLiteral("AI cleanup")));
    // Read once during construction; a later change made elsewhere doesn't reach this page.
    const bool enabled = readSetting(host.defaults(), SettingsKeys::contextAwareCleanup);
    // The explainer spans the page's width and fades to its dimmed look while cleanup ignores the application.
    ::AICleanupAnimation* explainer
        = SettingsShowcase::AICleanupAnimation(enabled, QVTheme::schemeOf(this), host.scheduler());
    explainer->setObjectName(QStringLiteral("cleanup-explainer"));
    group->addRow(PanelTexts::block(explainer));
    group->addRow(new QVPanelSep);
    // The toggle's callback doesn't own the animation, so it holds a weak pointer and skips the
    // update once the animation is gone. The setting is written either way. The defaults are
    // captured by reference and must outlive the toggle.
    const QPointer<::AICleanupAnimation> weak(explainer);
    group->addRow(new QVPanelToggle(
        translate(QStringLiteral("Adatta la pulizia a ogni app"), QStringLiteral("Adapt cleanup to each app")), {},
        false, enabled, host.scheduler(), [weak, &defaults = host.defaults()](bool on) {
            writeSetting(defaults, SettingsKeys::contextAwareCleanup, on);
            if (weak)
                weak->setCleanupEnabled(on);
        }));
    page->addContent(group);
}
