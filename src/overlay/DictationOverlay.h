#pragma once

#include "overlay/CaretIndicatorPhase.h"
#include "overlay/NonActivatingPanel.h"
#include "overlay/OverlayDesktop.h"
#include "overlay/PillOverlayView.h"
#include "overlay/QVDisplayTicker.h"
#include "overlay/RestingMorphView.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>

class BarPlaceCard;
class DragTargetsOverlay;
class NotchedScreen;
class UserDefaults;

// The bar home: a thin resting bar at a screen edge that grows into the labelled button under the
// pointer, morphs into the pill when a dictation starts, hands over to the pill panel for the rest of
// the dictation and morphs back when it ends; the bar can be dragged to another edge or screen.
// Panels never take the focus. Geometry is kept in the y-up screen space. Main thread only.
class DictationOverlay final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DictationOverlay)
public:
    enum class Function { dictation, email };

    // screens: whether the notch can be the home (empty: its Null, no notch, logged).
    // defaults: the settings it follows and the bar's place it stores, which outlive it.
    DictationOverlay(UserDefaults& defaults, std::shared_ptr<const NotchedScreen> screens,
        std::shared_ptr<OverlayDesktop> desktop, Clock& clock, Scheduler& scheduler, QObject* parent = nullptr);
    ~DictationOverlay() override;

    // The process-wide current overlay (none before the first is made or after it is gone).
    [[nodiscard]] static DictationOverlay* current();

    void activate();
    void showDictating();
    void overlayRefresh();
    void setThinking(std::optional<CaretIndicatorPhase> phase, const QDateTime& start);
    void setThinkingWords(std::optional<int> words);
    void setLevelProvider(std::function<float()> provider);
    // Processing began: the pill's waveform stills and the level source goes.
    void setBusy(bool busy);
    // A dictation failed: the pill stands where the bar is with a cross for a few seconds, then shrinks back
    // into the bar (a new dictation takes the pill over at once). Nothing while a dictation runs or the bar
    // home is off.
    void showFailure();
    [[nodiscard]] bool failureShown() const { return m_failureShown; }
    // The caret indicator's fall-back the pill and the bar show (none: their own look).
    [[nodiscard]] std::optional<CaretIndicatorPhase> thinkingPhase() const { return m_thinking.phase; }
    [[nodiscard]] std::optional<int> thinkingWords() const { return m_thinking.words; }

    // The settings changed (any key) and the dictation switch changed.
    void defaultsChanged();
    void dictationSwitchChanged();

    // Drag and snapping.
    void beginFreeDrag();
    void moveFreeDrag(QPointF point);
    void snapToEdge(const QString& edge);
    void clearDrag();
    [[nodiscard]] QString nearestEdge(QPointF point) const;

    // The bar at rest before a card grows out of it; the bar hidden and back for a card.
    void settleBar();
    void hideBarForCard();
    void restoreBarAfterCard();
    // The rectangle a card grows from and its final frame beside the bar.
    [[nodiscard]] QRectF barFrameForCard(const QRectF& fallback) const;
    [[nodiscard]] QRectF cardDestFrame(QSizeF size) const;

    // Asked when the bar shows: a card stands in its place (the bar stays out). Until set, its Null.
    void setBarPlaceCard(std::shared_ptr<BarPlaceCard> card);

    // State, for the views' owners and tests.
    [[nodiscard]] bool dictating() const { return m_dictating; }
    [[nodiscard]] bool dictationMorph() const { return m_dictationMorph; }
    [[nodiscard]] bool freeDragging() const { return m_freeDragging; }
    [[nodiscard]] double morphT() const { return m_morphT; }
    [[nodiscard]] double morphTarget() const { return m_morphTarget; }
    [[nodiscard]] bool morphRunning() const { return m_morphTicker.isRunning(); }
    [[nodiscard]] bool hoverPollRunning() const { return m_hoverPoll != 0; }
    [[nodiscard]] QString restingPosition() const { return m_restingPosition; }
    [[nodiscard]] Function currentFunction() const { return m_currentFunction; }
    [[nodiscard]] NonActivatingPanel* restingPanel() const { return m_restingPanel; }
    [[nodiscard]] NonActivatingPanel* pillPanel() const { return m_pillPanel; }
    [[nodiscard]] RestingMorphView* restingView() const { return m_restingView; }
    [[nodiscard]] PillOverlayView* pillView() const { return m_pillView; }
    [[nodiscard]] bool restingVisible() const;
    [[nodiscard]] bool pillVisible() const;
    // Panel frames in the y-up screen space (as last placed).
    [[nodiscard]] std::optional<QRectF> restingFrame() const;
    [[nodiscard]] std::optional<QRectF> pillFrame() const;
    [[nodiscard]] DragTargetsOverlay* dragTargets() const { return m_dragTargets.get(); }
    [[nodiscard]] std::shared_ptr<OverlayDesktop> desktop() const { return m_desktop; }
    // Whether the notch is the home (chosen, and a screen has one), which the cards over the overlay follow too.
    [[nodiscard]] bool notchIsHome() const;
    // The screens that question asks (for the wiring's check).
    [[nodiscard]] const std::shared_ptr<const NotchedScreen>& notchedScreen() const { return m_screens; }
    // The settings it follows, for the production-wiring check.
    [[nodiscard]] const UserDefaults& defaults() const { return m_defaults; }

    // The hover expansion (the view's pointer entry, the 0.1 s poll, the collapse).
    void hoverEntered();
    void hoverPollTick();
    void collapseHover();

Q_SIGNALS:
    // The bar's dictate button was pressed.
    void dictateRequested();
    // The bar grew under the pointer for the first time in this overlay's life.
    void firstExpanded();

private:
    void buildRestingBar();
    void applyLayout();
    void showRestingBar();
    void layoutRestingBar();
    void buildPillPanel();
    void placePillPanel();
    void startMorphTimer();
    void stopMorph();
    void morphTick(double dt);
    void morphDone();
    void startHoverPoll();
    void stopHoverPoll();
    void hideBar();
    void hideForNotch();
    void endFailure();
    void clearFailure();
    void orderOutResting();
    void orderOutPill();
    void setRestingFrame(const QRectF& frame);
    [[nodiscard]] std::optional<OverlayDesktop::Screen> overlayTargetScreen() const;
    [[nodiscard]] bool barWanted() const;
    template <class View> void applyThinking(View& view) const;

    UserDefaults& m_defaults;
    std::shared_ptr<const NotchedScreen> m_screens;
    std::shared_ptr<OverlayDesktop> m_desktop;
    Clock& m_clock;
    Scheduler& m_scheduler;
    QPointer<NonActivatingPanel> m_pillPanel;
    QPointer<PillOverlayView> m_pillView;
    std::optional<double> m_builtScale;
    std::optional<QString> m_builtPosition;
    QPointer<NonActivatingPanel> m_restingPanel;
    QPointer<RestingMorphView> m_restingView;
    QString m_restingPosition = QStringLiteral("bottom");
    bool m_dictating = false;
    bool m_dictationMorph = false;
    bool m_freeDragging = false;
    std::unique_ptr<DragTargetsOverlay> m_dragTargets;
    bool m_observing = false;
    double m_morphT = 0;
    double m_morphTarget = 0;
    QVDisplayTicker m_morphTicker;
    Scheduler::Token m_hoverPoll = 0;
    bool m_failureShown = false;
    Scheduler::Token m_failureEnd = 0;
    std::function<float()> m_levelProvider;
    std::shared_ptr<BarPlaceCard> m_barPlaceCard;
    Function m_currentFunction = Function::dictation;
    bool m_firstExpandFired = false;
    std::optional<QRectF> m_restingFrame;
    std::optional<QRectF> m_pillFrame;
    // The caret indicator's fall-back: its phase, when it began and the word count of the writing phase.
    struct Thinking {
        std::optional<CaretIndicatorPhase> phase;
        QDateTime start;
        std::optional<int> words;
    } m_thinking;
};
