#pragma once

#include "onboarding/showcase/AgenticDemoTimeline.h"
#include "onboarding/showcase/AgenticTerminalView.h"
#include "overlay/QVDisplayTicker.h"
#include "overlay/notch/NotchAlert.h"
#include "platform/Clock.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AgentHUDView;
class NotchOverlayView;
class UserDefaults;

// Everything on the film's 1280 × 800 canvas at one moment t, with a top-left origin. Pure.
struct AgenticDemoFrame {
    enum class Presentation { closed, doneAlert, questionAlert, permissionAlert, card };
    struct Wings {
        QRectF frame;
        NotchAlert alert = NotchAlert::question;
        double alertTime = 0;
    };
    struct Card {
        QRectF frame;
        double contentAlpha = 1;
    };
    struct Ring {
        double radius = 0;
        double opacity = 0;
    };

    double t = 0;
    QString front; // "Terminal" or "Files"
    bool claudeActive = false;
    float level = 0;
    bool listening = false;
    bool updatesCard = false; // the card's content is refreshed at this moment
    std::optional<Wings> wings;
    std::optional<Card> card;
    double optionBadge = 0; // opacity of the "Alt" badge
    double returnBadge = 0; // opacity of the "⏎" badge
    QPointF pointer;
    double pointerScale = 1.35;
    QList<Ring> rings;
    double blackout = 0; // opacity of the black fade over everything
    AgenticDemoTimeline::Step step = AgenticDemoTimeline::Step::works;
};

namespace AgenticDemoScene {
inline constexpr double canvasWidth = 1280;
inline constexpr double canvasHeight = 800;
inline const QRectF claudeFrame { 48, 128, 700, 560 };
inline const QRectF codexFrame { 772, 176, 460, 420 };
inline const QRectF badgeRect { 598, 700, 84, 64 };

// cardSize: the card's measured open size.
[[nodiscard]] AgenticDemoFrame frameAt(double t, const QSizeF& cardSize);
// The simulated voice level while the user dictates the answer.
[[nodiscard]] float voiceLevel(double t);
// The pointer's path (ease-in-out cubic between keys), top-left origin.
[[nodiscard]] QPointF pointerAt(double t);
// What the card shows: whether the answer has arrived, and the UI language.
[[nodiscard]] QString cardKey(double t, const QString& language);
// The notch's black shape on the canvas (top-left origin).
[[nodiscard]] QPainterPath notchPath();
// The menus of the menu bar for the front application.
[[nodiscard]] QStringList menus(const QString& front);
} // namespace AgenticDemoScene

// The agent-mode film: a miniature desktop of 1280 × 800 points scaled into the widget, with two
// agent terminals, the notch wings, the agent card and an overlay of pointer, clicks, key badges and
// fades, each a function of the film's time. Takes no mouse input.
class AgenticDemoView final : public QWidget {
    Q_OBJECT
public:
    // defaults: the user's settings the wings' and the card's colours follow (outlive the view).
    AgenticDemoView(QWidget* parent, const UserDefaults& defaults, Clock& clock, Scheduler& scheduler);
    ~AgenticDemoView() override;

    std::optional<double> frozenTime;

    // A frozen time draws that frame and stops the ticker; none runs the film while visible.
    void refresh();
    // One beat: dt seconds since the previous one (the ticker already caps it at 1/30 s).
    void tick(double dt);
    void apply(double t);

    [[nodiscard]] double clock() const { return m_clock; }
    [[nodiscard]] const AgenticDemoFrame& frame() const { return m_frame; }
    [[nodiscard]] bool isTicking() const { return m_ticker.isRunning(); }
    [[nodiscard]] QString cardKey() const { return m_cardKey; }
    [[nodiscard]] QSizeF cardSize() const { return m_cardSize; }
    [[nodiscard]] const AgenticTerminalView& claude() const { return *m_claude; }
    [[nodiscard]] const AgenticTerminalView& codex() const { return *m_codex; }
    [[nodiscard]] const AgentHUDView& card() const { return *m_card; }
    // Rounded clip and outline of the film's frame (the explainer's look); radius 0 draws square.
    void setFrameLook(double radius, const QColor& outline, double outlineWidth);

    // Paints the whole canvas scaled into the rectangle (what paintEvent does).
    void paintScene(QPainter& painter, const QRectF& target);

Q_SIGNALS:
    // The film reached another step (told inside the beat that drew it).
    void stepReached(AgenticDemoTimeline::Step step);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateCard(double t);
    void paintDesktop(QPainter& painter) const;
    void paintOverlay(QPainter& painter) const;

    const UserDefaults& m_defaults;
    QVDisplayTicker m_ticker;
    double m_clock = 0;
    std::optional<AgenticDemoTimeline::Step> m_lastStep;
    QString m_lastFront;
    std::unique_ptr<AgenticTerminalView> m_claude;
    std::unique_ptr<AgenticTerminalView> m_codex;
    std::unique_ptr<NotchOverlayView> m_wings;
    std::unique_ptr<AgentHUDView> m_card;
    QString m_cardKey;
    QSizeF m_cardSize { 480, 120 };
    float m_level = 0;
    AgenticDemoFrame m_frame;
    // The desktop under the windows changes only with the front application and the size.
    QImage m_desktop;
    QString m_desktopFront;
    double m_radius = 0;
    QColor m_outline;
    double m_outlineWidth = 0;
};
