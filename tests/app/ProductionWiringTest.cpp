#include "account/AuthSession.h"
#include "account/sync/SessionSyncUploader.h"
#include "account/sync/UsagePinger.h"
#include "agent/hud/AgentHUDController.h"
#include "app/AgentHUDWiring.h"
#include "app/AppDelegate.h"
#include "app/CaptureControl.h"
#include "app/MainWindowPages.h"
#include "app/ShellMain.h"
#include "app/WindowControllers.h"
#include "assistant/AssistantChatModel.h"
#include "core/SlotInventory.h"
#include "history/LifetimeSyncer.h"
#include "insights/InsightsView.h"
#include "learning/EditActivityMonitor.h"
#include "learning/SelfImproveReviewer.h"
#include "personalization/sections/TeamBackend.h"
#include "personalization/team/TeamDictionarySync.h"
#include "settings/ConnectorsPage.h"
#include "settings/MCPPage.h"
#include "settings/SettingsHost.h"
#include "voiceagent/VoceAI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {
// Every bundle of slots the program's start fills, each checked by its production builder as it is built.
// Seams that are not bundles of slots and are still empty in production, owned by other work in progress:
// the caret indicator's word count (PipelineHost::setCaretWordCount has an empty body) and the notch's hover
// monitoring (NotchOverlayHome::setHoverMonitoring only stores the flag).
const QStringList bundles = {
    QStringLiteral("AfterDeliveryLearning::Parts"),
    QStringLiteral("AgentHUDController"),
    QStringLiteral("AssistantChatModel::Dependencies"),
    QStringLiteral("AudiosSectionServices"),
    QStringLiteral("AudiosSyncer::Config"),
    QStringLiteral("AuthSession::Collaborators"),
    QStringLiteral("ConnectorsPage::Services"),
    QStringLiteral("DictationHomeServices"),
    QStringLiteral("DictionaryModel::Environment"),
    QStringLiteral("EditActivityMonitor::Parts"),
    QStringLiteral("InsightsView::Services"),
    QStringLiteral("LifetimeSyncer::Collaborators"),
    QStringLiteral("MCPPage::Services"),
    QStringLiteral("NotchOverlay"),
    QStringLiteral("OnboardingWindowController::Hooks"),
    QStringLiteral("OverlayHomeControl::Readiness"),
    QStringLiteral("PipelineServices"),
    QStringLiteral("SelfImproveReviewer::Parts"),
    QStringLiteral("SessionServices"),
    QStringLiteral("SessionSyncUploader::Config"),
    QStringLiteral("SettingsHost"),
    QStringLiteral("TeamBackend"),
    QStringLiteral("TeamDictionarySync::Environment"),
    QStringLiteral("Updater::Hooks"),
    QStringLiteral("UsagePinger::Config"),
    QStringLiteral("VoceAI::Dependencies"),
};

// Builds the program's wiring as the start does, and what the start builds later: the main window's home,
// audios, insights and dictionary pages, the settings window's connectors and assistants pages, the agent card
// once agent mode connects, the assistant's chat, the voice-to-agent key's services, and the shared syncers,
// pinger, reviewer and edit monitor (what their shared instances and pages are built from).
std::unique_ptr<AppDelegate> buildTheProgramsWiring()
{
    SettingsHost::shared() = SettingsHost::defaults(); // as the program's host starts
    auto delegate = makeWiredDelegate();
    // The launch's first steps (AppDelegate::finishLaunching) connect the capture (the session's and the
    // pipeline's services) and the windows (the onboarding window's hooks).
    delegate->services().capture->connectDelegate(*delegate);
    delegate->services().windows->connectDelegate(*delegate);
    (void)AuthSession::Collaborators::production();
    (void)MainWindowPages::homeServices();
    (void)MainWindowPages::audiosServices();
    (void)MainWindowPages::dictionaryEnvironment();
    (void)InsightsView::Services::shared();
    (void)ConnectorsPage::production();
    (void)MCPPage::production();
    AgentHUDWiring::startAgentHUD();
    AgentHUDWiring::controller().stop();
    (void)AssistantChatModel::production();
    (void)VoceAI::production();
    (void)LifetimeSyncer::Collaborators::production();
    (void)SessionSyncUploader::Config::production();
    (void)UsagePinger::Config::production();
    (void)SelfImproveReviewer::Parts::production();
    (void)TeamDictionarySync::Environment::production();
    (void)EditActivityMonitor::Parts::production();
    return delegate;
}
} // namespace

TEST(ProductionWiring, EverySlotTheStartFillsIsFilledOrLeftEmptyWithItsReason)
{
    const auto delegate = buildTheProgramsWiring();
    const QMap<QString, QStringList> findings = SlotAudit::findings();
    for (const QString& bundle : bundles) {
        SCOPED_TRACE(bundle.toStdString());
        ASSERT_TRUE(findings.contains(bundle)) << "the production builder does not check this bundle";
        EXPECT_EQ(findings.value(bundle), QStringList()) << findings.value(bundle).join(u", ").toStdString();
    }
}

// The check catches a slot the wiring leaves empty: bundles the program builds, with slots emptied. Each
// case checks the emptied bundle, then the program's own again, so the findings stay the program's.
TEST(ProductionWiring, ASlotEmptiedInTheProgramsWiringIsReported)
{
    const auto delegate = buildTheProgramsWiring();
    struct Case {
        const char* name;
        std::function<SlotInventory()> emptied;
        std::function<SlotInventory()> programs;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        { "settings host",
            [] {
                SettingsHost host = SettingsHost::shared();
                host.openUrl = nullptr;
                host.restartEngines = nullptr;
                return host.slotInventory();
            },
            [] { return SettingsHost::shared().slotInventory(); },
            { QStringLiteral("openUrl"), QStringLiteral("restartEngines") } },
        { "connectors page",
            [] {
                ConnectorsPage::Services services = ConnectorsPage::production();
                services.signIn = nullptr;
                return services.slotInventory();
            },
            [] { return ConnectorsPage::production().slotInventory(); }, { QStringLiteral("signIn") } },
        { "insights page's sources",
            [] {
                InsightsView::Services services = InsightsView::Services::shared();
                services.sources.remoteCacheFile = nullptr;
                return services.slotInventory();
            },
            [] { return InsightsView::Services::shared().slotInventory(); },
            { QStringLiteral("sources.remoteCacheFile") } },
        { "lifetime syncer",
            [] {
                LifetimeSyncer::Collaborators collaborators = LifetimeSyncer::Collaborators::production();
                collaborators.scheduler = nullptr;
                return collaborators.slotInventory();
            },
            [] { return LifetimeSyncer::Collaborators::production().slotInventory(); },
            { QStringLiteral("scheduler") } },
        { "edit monitor",
            [] {
                EditActivityMonitor::Parts parts = EditActivityMonitor::Parts::production();
                parts.programIsTyping = nullptr;
                return parts.slotInventory();
            },
            [] { return EditActivityMonitor::Parts::production().slotInventory(); },
            { QStringLiteral("programIsTyping") } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SlotAudit::check(c.emptied()), c.expected);
        EXPECT_EQ(SlotAudit::check(c.programs()), QStringList());
    }
}
