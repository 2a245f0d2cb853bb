#pragma once

#include "core/SlotInventory.h"
#include "overlay/AgentCardPresenters.h"
#include "overlay/AgentHUDRender.h"
#include "overlay/AgentKeyTap.h"
#include "overlay/OverlayDesktop.h"
#include "platform/Clock.h"
#include "platform/KeyTable.h"

#include <QObject>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>

class AgentCardNotchPlaces;
class AgentCardPlacement;
class AgentCardPresenter;
class DictationOverlay;
class GlobalHotKeys;
class HotKeyManager;
class KeyTap;
class ListeningLevel;
class NotchOverlayControl;

// Where the agent card lives in the bar home: it grows out of the resting bar and sits beside it,
// keeps the bar out of the way while up, expands a compact card under the pointer and gives it the
// Return and arrow keys. A keyboard user takes the card the same way with its own shortcut, held only
// while a card is up, without the card taking the focus from the window they work in; the shortcut
// again lets it go. The card's presenter comes from the card's owner through the presenters of its roles.
class AgentCardHosting final : public QObject, public AgentCardKeys {
    Q_OBJECT
public:
    // What the hosting asks of the home: the notch's places for the card, the microphone's level for its
    // listening wave, and how the card's owner makes its presenters (Null: no card in this build, said once, when a
    // card is asked for). An empty role gets its Null implementation (logged).
    struct Roles {
        std::shared_ptr<AgentCardNotchPlaces> notchPlaces;
        std::shared_ptr<ListeningLevel> level;
        std::shared_ptr<AgentCardPresenters> presenters;
    };

    // hotKeys: the desktop's global shortcuts, where the card's own shortcut is registered while a card is up;
    // keyTap: the desktop's filter of key-downs, which gives the expanded card its Return and arrow keys.
    AgentCardHosting(DictationOverlay& overlay, std::shared_ptr<OverlayDesktop> desktop,
        std::shared_ptr<NotchOverlayControl> notch, Roles roles, std::shared_ptr<GlobalHotKeys> hotKeys,
        std::shared_ptr<KeyTap> keyTap, Clock& clock, Scheduler& scheduler);
    ~AgentCardHosting() override;
    AgentCardHosting(const AgentCardHosting&) = delete;
    AgentCardHosting& operator=(const AgentCardHosting&) = delete;

    // Show, update or hide the card.
    void overlayMain(const AgentHUDRender& render);
    [[nodiscard]] bool agentCardVisible() const;
    // Asked when the bar would show: true while the card is up, and the bar then comes back after the card.
    bool takeBarsPlace();
    void pollAgentHover();
    void setAgentHover(bool inside);
    void setAgentCardListening(bool on);
    void shakeAgentCard();
    void setAgentHoverDemo(bool inside);
    // Folds the open notch card back into the notch wings, its logo flying to the wings' logo; the
    // completion runs when the fold has ended. Only in the notch home, for a card up and built as the
    // notch card, with wings to fold into: false (and nothing done) otherwise.
    bool foldAgentCardToNotch(std::function<void()> completion);
    // The screens changed: the card on screen is placed afresh, and grows from the notch next time.
    void relayoutAfterScreenChange();
    [[nodiscard]] QRectF agentBarFrame(const QRectF& fallback) const;
    [[nodiscard]] QRectF agentDestFrame(QSizeF size) const;
    // What the card does with a key its tap offers: true when the key was used by the card.
    bool agentKeyPressed(quint64 keyCode);
    bool keyPressed(quint64 keyCode) override { return agentKeyPressed(keyCode); }
    // The card's shortcut: takes the card up for the keys as the pointer over it does, or lets it go.
    void toggleKeyboardHold();
    // Control+Option+Return (Ctrl+Alt+Return here), in the stored forms.
    static constexpr quint32 cardHotKeyCode = 36;
    static constexpr quint32 cardHotKeyModifiers = KeyTable::carbonControl | KeyTable::carbonOption;

    // The roles it holds, and whether cardAboutToShow is heard (for the wiring's check).
    [[nodiscard]] SlotInventory slotInventory() const;

    [[nodiscard]] AgentCardPresenter* presenter() const { return m_presenter.get(); }
    [[nodiscard]] bool agentHovered() const { return m_agentHovered; }
    [[nodiscard]] bool hoverPollRunning() const { return m_hoverPoll != 0; }
    [[nodiscard]] int hoverOutTicks() const { return m_hoverOutTicks; }
    [[nodiscard]] bool keyTapInstalled() const;
    // The tap that offers the card its keys (for the wiring's check).
    [[nodiscard]] const AgentKeyTap& keyTap() const { return *m_keyTap; }
    [[nodiscard]] bool keyboardHeld() const { return m_keyboardHeld; }
    [[nodiscard]] bool cardHotKeyRegistered() const;
    // Where the card's shortcut is registered (for the wiring's check).
    [[nodiscard]] const std::shared_ptr<GlobalHotKeys>& cardHotKeys() const;
    [[nodiscard]] bool barWasVisible() const { return m_barWasVisible; }
    [[nodiscard]] std::optional<AgentHUDRender> lastRender() const { return m_lastRender; }
    // The rectangle the card must grow from or fold into, whatever the bar's place.
    [[nodiscard]] std::optional<QRectF> birthAnchor() const { return m_birthAnchor; }

Q_SIGNALS:
    // The user chose an action on the card (a swipe away is "dismiss").
    void agentAction(const QString& action);
    void agentCardClicked();
    // A card is about to show (a new one or an update).
    void cardAboutToShow();

private:
    class Placement;

    AgentCardPresenter* ensurePresenter();
    void connectPresenter(AgentCardPresenter& presenter);
    void startAgentKeyTap();
    void stopAgentKeyTap();
    void registerCardHotKey();
    void letGoOfKeyboard();
    void startAgentHoverPoll();
    void stopAgentHoverPoll();
    void agentHoverPollTick();

    DictationOverlay& m_overlay;
    std::shared_ptr<OverlayDesktop> m_desktop;
    std::shared_ptr<NotchOverlayControl> m_notch;
    Roles m_roles;
    Scheduler& m_scheduler;
    std::unique_ptr<AgentCardPresenter> m_presenter;
    std::unique_ptr<AgentKeyTap> m_keyTap;
    std::unique_ptr<HotKeyManager> m_cardHotKey;
    std::optional<AgentHUDRender> m_lastRender;
    std::optional<QRectF> m_birthAnchor;
    bool m_agentHovered = false;
    bool m_keyboardHeld = false;
    bool m_inKeyHandler = false;
    Scheduler::Token m_hoverPoll = 0;
    int m_hoverOutTicks = 0;
    bool m_barWasVisible = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
