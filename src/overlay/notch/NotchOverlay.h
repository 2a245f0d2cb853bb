#pragma once

#include "core/SlotInventory.h"
#include "overlay/QVDisplayTicker.h"
#include "overlay/QVSpringRect.h"
#include "overlay/notch/NotchAlert.h"
#include "overlay/notch/NotchGeometry.h"
#include "overlay/NotchHover.h"
#include "overlay/notch/NotchOverlayView.h"
#include "overlay/NotchText.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class HomeChoice;
class ListeningLevel;
class NonActivatingPanel;
class NotchMotion;
class NotchScreenSource;
class NotchedScreen;
class NotchSounds;
class UserDefaults;

// The notch home: black wings around the notch that show the dictation (waveform, pulse, check,
// cross), short texts below the notch, agent alerts and the hover expansion. One panel that never
// takes the focus; every display request bumps a generation, and delayed steps of an older request
// give up. Main thread only.
class NotchOverlay final : public QObject {
    Q_OBJECT
public:
    using Completion = std::function<void()>;
    using Curve = double (*)(double);

    // What the wings ask of the desktop: its screens, the home the user chose and how the wings may move,
    // the cue player. An empty role gets its Null implementation (logged).
    struct Roles {
        std::shared_ptr<NotchScreenSource> screens;
        std::shared_ptr<HomeChoice> home;
        std::shared_ptr<NotchMotion> motion;
        std::shared_ptr<NotchSounds> sounds;

        // The desktop's screens, the user's settings in defaults (which outlive the roles) over the given reading of
        // whether a screen has a notch (none: no home, left to be given), and the program's cue player.
        [[nodiscard]] static Roles production(
            const UserDefaults& defaults, std::shared_ptr<const NotchedScreen> notchedScreen);
    };

    // defaults: the user's settings the wings' look and diagnostics follow (outlives the wings).
    NotchOverlay(const UserDefaults& defaults, Roles roles, Clock& clock, Scheduler& scheduler);
    ~NotchOverlay();
    NotchOverlay(const NotchOverlay&) = delete;
    NotchOverlay& operator=(const NotchOverlay&) = delete;

    // The home the user chose, which the wings' builder gives them (none: the Null one, the bar; until then they never
    // open as the home, said once).
    void setHome(std::shared_ptr<HomeChoice> home);
    [[nodiscard]] const std::shared_ptr<HomeChoice>& home() const { return m_roles.home; }

    void open(NotchPhase phase);
    void close();
    void hideNow();
    void showText(const NotchText& text, bool hold, Completion completion = {});
    void replaceText(const NotchText& text, Completion completion = {});
    void clearText();
    void closeIfIdle();
    void showCheck();
    void showError();
    void setLevelProvider(std::function<float()> provider);
    [[nodiscard]] QString diagnosticLine() const;
    // Whether the wings' moves are logged (the bar's diagnostics are on).
    [[nodiscard]] bool tracesMoves() const;
    [[nodiscard]] std::optional<NotchScreen> targetScreen();

    // Agent alerts and the hover expansion.
    bool showAgentAlert(NotchAlert kind, bool fromCard);
    void dismissAgentAlert();
    void clearAgentAlert(bool notify);
    void handleScreenChange();
    void hoverExpand();
    void endHoverExpand();
    // The wings as the hover sees them on the screen under the pointer (else the notched one); none
    // without such a screen or its compact geometry.
    [[nodiscard]] std::optional<NotchHover::Wings> hoverWings(QPointF pointer) const;
    void setHoverBoost(bool on);
    void endHoverBoost();
    // The roles it holds (a Null one counted as empty) and whether agentAlertPreempted is heard, for the
    // production-wiring check.
    [[nodiscard]] SlotInventory slotInventory() const;

    // Frame runs print their statistics on standard output (the greeting demo).
    static void setPrintFrameStatistics(bool print);

    [[nodiscard]] bool isOpen() const { return m_isOpen; }
    [[nodiscard]] bool isHovering() const { return m_isHovering; }
    [[nodiscard]] bool agentAlertClosing() const { return m_agentAlertClosing; }
    [[nodiscard]] std::optional<NotchAlert> agentAlert() const { return m_agentAlert; }
    [[nodiscard]] std::optional<QRectF> expandedFrame() const { return m_expandedFrame; }
    [[nodiscard]] std::optional<QRectF> activePanelFrame() const { return m_activePanelFrame; }
    [[nodiscard]] int generation() const { return m_gen; }
    [[nodiscard]] NotchPhase phase() const { return m_phase; }
    [[nodiscard]] bool isPanelVisible() const;
    [[nodiscard]] NonActivatingPanel* panel() const { return m_panel.get(); }
    [[nodiscard]] NotchOverlayView* view() const { return m_view; }
    // Where the open wings' logo sits, in the panel's y-up coordinates; none without one.
    [[nodiscard]] std::optional<QRectF> wingLogoRect();

Q_SIGNALS:
    // A dictation took the band from the agent alert.
    void agentAlertPreempted();

private:
    struct Display {
        NotchScreen screen;
        NotchGeometry::Rects rects;
    };
    [[nodiscard]] std::optional<Display> display();
    void ensurePanel();
    void setActivePanelFrame(const QRectF& frame);
    void setViewFrame(const QRectF& frame);
    void adopt(const Display& d, const QRectF& panelFrame);
    void orderFront();
    void goneLine(const QString& reason) const;
    void runFrame(Curve curve, const QRectF& target, double duration, Completion completion);
    void springFrame(const QRectF& target, QVSpring spring, Completion completion);
    void runProgress(double duration, Curve curve, std::function<void(double)> setter, Completion completion);
    void later(double seconds, std::function<void()> work);
    void markChain(double strokeSeconds, std::function<void(double)> stroke, std::function<void(double)> pop,
        double holdSeconds, std::function<bool()> current);
    void foldText(bool keepPanel, Completion completion);
    void openFully(const Display& d);
    void startAlertPulse();
    [[nodiscard]] double backingScale() const;
    [[nodiscard]] QRectF fullLocal() const;

    const UserDefaults& m_defaults;
    Roles m_roles;
    Clock& m_clock;
    Scheduler& m_scheduler;
    std::unique_ptr<NonActivatingPanel> m_panel;
    QPointer<NotchOverlayView> m_view; // a child of the panel
    QVDisplayTicker m_frameTicker;
    QVDisplayTicker m_markTicker;
    QVDisplayTicker m_alertTicker;
    QVSpringRect m_frameSpring;
    QVSpringRect m_boostSpring;
    std::function<float()> m_levelProvider;
    // What the view reads: the provider above, whichever is set when it reads.
    std::shared_ptr<const ListeningLevel> m_viewLevel;
    bool m_isOpen = false;
    std::optional<QRectF> m_expandedFrame;
    QRectF m_collapsedLocal;
    int m_gen = 0;
    bool m_isHovering = false;
    std::optional<QRectF> m_activePanelFrame;
    std::optional<QString> m_pinnedScreen;
    bool m_hoverBoosted = false;
    NotchPhase m_phase = NotchPhase::listening;
    std::optional<NotchAlert> m_agentAlert;
    bool m_agentAlertClosing = false;
    std::vector<double> m_dtCorsa;
    std::vector<Scheduler::Token> m_pending;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
