/*
 * Checks that a bridge start failure, raised as a signal on the shared agent objects, comes out as
 * one explanation on the desktop handed to the services.
 */
#include "app/wiring/AgentModeServices.h"
#include "platform/DesktopFacilities.h"
#include "platform/UserDefaults.h"
#include "engines/EngineEnvironment.h"

#include "agent/bridge/AgentModeActivation.h"
#include "app/shell/AgentObjects.h"
#include "app/wiring/DesktopInjector.h"
#include "app/shell/DesktopIntegration.h"
#include "support/FakeNotchedScreen.h"
#include "voiceagent/VoceAI.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {
class ExplainingDesktop final : public DesktopIntegration {
public:
    void openUrl(const QUrl&) override { }
    bool openSoundSettings() override { return false; }
    // Title and text become one entry, so a single list size counts the explanations.
    void explain(const QString& title, const QString& text) override { explained << title + QStringLiteral(": ") + text; }
    bool microphoneAccessible() override { return true; }
    bool accessibilityUsable() override { return false; }
    QStringList explained;
};
} // namespace

TEST(AgentModeServicesTest, ABridgeThatCouldNotStartIsExplainedToTheUser)
{
    const auto desktop = std::make_shared<ExplainingDesktop>();
    const auto objects
        = AgentObjects::production(UserDefaults::standard(), makeDesktopInjector(DesktopFacilities::loaded()),
            DesktopFacilities::loaded(), std::make_shared<FakeNotchedScreen>(), EngineEnvironment::makeNull());
    {
        // Built before the emit, since a Qt signal reaches only connections that already exist. No
        // event loop is run here, so the explanation has to arrive without one.
        AgentModeServices services(objects, desktop);
        Q_EMIT objects->activation->bridgeFailed(QStringLiteral("percorso socket troppo lungo (104 byte): /x"));
    }
    // Fatal on a mismatch, because first() below must not run on an empty list.
    ASSERT_EQ(desktop->explained.size(), 1);
    EXPECT_TRUE(desktop->explained.first().contains(QStringLiteral("percorso socket troppo lungo (104 byte): /x")))
        << desktop->explained.first().toStdString();
}
