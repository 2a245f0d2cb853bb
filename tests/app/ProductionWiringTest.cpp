#include "account/AuthSession.h"
#include "agent/hud/AgentHUDController.h"
#include "app/AgentHUDWiring.h"
#include "app/AppDelegate.h"
#include "app/CaptureControl.h"
#include "app/MainWindowPages.h"
#include "app/ShellMain.h"
#include "assistant/AssistantChatModel.h"
#include "core/SlotInventory.h"
#include "personalization/sections/TeamBackend.h"
#include "settings/SettingsHost.h"
#include "voiceagent/VoceAI.h"

#include <gtest/gtest.h>

#include <algorithm>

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
    QStringLiteral("DictationHomeServices"),
    QStringLiteral("NotchOverlay"),
    QStringLiteral("PipelineServices"),
    QStringLiteral("SessionServices"),
    QStringLiteral("SettingsHost"),
    QStringLiteral("TeamBackend"),
    QStringLiteral("Updater::Hooks"),
    QStringLiteral("VoceAI::Dependencies"),
};

// Builds the program's wiring as the start does, and what the start builds later: the main window's home
// and audios pages, the agent card once agent mode connects, the dictionary page's team backend, the assistant's
// chat and the voice-to-agent key's services (what their shared instances and pages are built from).
std::unique_ptr<AppDelegate> buildTheProgramsWiring()
{
    SettingsHost::shared() = SettingsHost::defaults(); // as the program's host starts
    auto delegate = makeWiredDelegate();
    // The launch's first step (AppDelegate::finishLaunching) connects the capture: the session's and the
    // pipeline's services.
    delegate->services().capture->connectDelegate(*delegate);
    (void)AuthSession::Collaborators::production();
    (void)MainWindowPages::homeServices();
    (void)MainWindowPages::audiosServices();
    AgentHUDWiring::startAgentHUD();
    AgentHUDWiring::controller().stop();
    (void)TeamBackend::production();
    (void)AssistantChatModel::production();
    (void)VoceAI::production();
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

// The check catches a slot the wiring leaves empty: the program's own settings host with one slot emptied.
TEST(ProductionWiring, ASlotEmptiedInTheProgramsWiringIsReported)
{
    const auto delegate = buildTheProgramsWiring();
    SettingsHost host = SettingsHost::shared();
    host.openUrl = nullptr;
    host.restartEngines = nullptr;
    EXPECT_EQ(SlotAudit::check(host.slotInventory()),
        (QStringList { QStringLiteral("openUrl"), QStringLiteral("restartEngines") }));
    EXPECT_EQ(SlotAudit::check(SettingsHost::shared().slotInventory()), QStringList());
}
