/*
 * Supplies a home without any display, so its callers need no null checks. Requests to show
 * something are ignored or logged, and state questions are answered with false. The methods not
 * overridden here keep the base class's defaults, which still run the completions they are given,
 * so steps chained on them go on.
 */
#include "app/shell/HomeControl.h"

#include "core/SlotInventory.h"
#include "platform/Log.h"

namespace {
class NullHomeControl final : public HomeControl, public NullRole {
public:
    void setLevelProvider(std::function<float()> level) override { Q_UNUSED(level) }
    void activateOverlayIfReady() override { }
    void applyNotchHover() override { }
    void collapseNotchOnResign() override { }
    void showReadyCard() override { }
    void showTestHintPanel(const QString& kind) override { Q_UNUSED(kind) }
    void hideNotchNow() override { }
    void setOnboardingHomeActivated(bool activated) override { Q_UNUSED(activated) }
    // signIn is dropped without being called, so no sign-in starts from here; hadSession only
    // changes the logged word.
    void showSignInCard(bool hadSession, std::function<void()> signIn) override
    {
        Q_UNUSED(signIn)
        qv::log(QStringLiteral("home: riquadro \"accedi\" (sessione precedente: %1) non disponibile in questa build")
                    .arg(hadSession ? QStringLiteral("sì") : QStringLiteral("no")));
    }
    void showWelcomeCard() override
    {
        qv::log(QStringLiteral("home: riquadro di benvenuto non disponibile in questa build"));
    }
    // The base class's dismissHintCardThen() calls this and then its completion at once, as no
    // card has to close.
    void dismissHintCard() override { }
    bool isHintCardVisible() const override { return false; }
    void showDictating() override { }
    void overlayRefresh() override { }
    void showDictationFailed() override { }
    void hideCaretIndicator() override { }
    void setCaretWordCount(int words) override { Q_UNUSED(words) }
    // False means that no dictation is held back waiting for an answer on the agent card.
    bool agentConnectPromptShowing() const override { return false; }
    void shakeAgentCard() override { }
    void presentState(DictationState state) override { Q_UNUSED(state) }
};
} // namespace

std::shared_ptr<HomeControl> HomeControl::makeNull()
{
    return std::make_shared<NullHomeControl>();
}
