#include "agent/hud/AgentHUDScenes.h"

#include "agent/hud/AgentHUDState.h"
#include "agent/hud/AgentNotchCardState.h"
#include "agent/hud/AgentRestingDot.h"
#include "agent/hud/CardFrameAnimation.h"
#include "agent/hud/HUDCardPresenter.h"
#include "agent/hud/QVHintKind.h"
#include "overlay/OverlayHelpers.h"
#include "overlay/notch/NotchGeometry.h"
#include "overlay/notch/NotchOverlayView.h"
#include "overlay/notch/NotchWingsLook.h"
#include "uikit/QVTheme.h"

#include <QPainter>
#include <QPainterPath>

#include <memory>

namespace {
constexpr double screenWidth = 360, screenHeight = 60, notchWidth = 185, notchHeight = 32;

// The top edge of a screen with its black notch, for what shows at the notch to paint over.
class ScreenTop : public QWidget {
public:
    ScreenTop(ColorScheme scheme, double width, double height)
        : m_theme(scheme)
    {
        setFixedSize(int(width), int(height));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), m_theme.background());
        p.fillRect(QRectF(0, 0, width(), notchHeight), m_theme.surface());
        QPainterPath notch;
        notch.addRoundedRect(QRectF((width() - notchWidth) / 2, -10, notchWidth, notchHeight + 10), 10, 10);
        p.fillPath(notch, Qt::black);
    }

    // A y-up rectangle of the scene as a child's y-down geometry.
    [[nodiscard]] QRect childGeometry(const QRectF& r) const
    {
        return QRectF(r.x(), height() - r.y() - r.height(), r.width(), r.height()).toRect();
    }

private:
    QVTheme m_theme;
};

// The resting dot beside the notch, as the dot's window places it.
class RestingDotScene final : public ScreenTop {
public:
    RestingDotScene(ColorScheme scheme, AgentAlertKind kind)
        : ScreenTop(scheme, screenWidth, screenHeight)
    {
        // y-up screen points: the notch hangs from the top edge at y = screenHeight.
        const QRectF notch((screenWidth - notchWidth) / 2, screenHeight - notchHeight, notchWidth, notchHeight);
        auto* dot = new AgentRestingDotView(this);
        dot->kind = kind;
        dot->setGeometry(childGeometry(AgentRestingDot::frameFor(notch)));
    }
};

constexpr double foldSceneWidth = 480, cardWidth = 400;

// The open wings beside the notch (y-up, in the scene) and where they draw their logo, in their own
// y-up coordinates.
QRectF wingsFrame(double sceneHeight)
{
    const double width = notchWidth + 2 * NotchGeometry::kFullWingExtra;
    return QRectF((foldSceneWidth - width) / 2, sceneHeight - notchHeight, width, notchHeight);
}

std::optional<QRectF> wingLogo(const QRectF& wings)
{
    const QImage logo = OverlayHelpers::overlayLogoImage();
    const std::optional<double> aspect = logo.isNull() || logo.height() <= 0
        ? std::nullopt
        : std::optional<double>(double(logo.width()) / logo.height());
    return NotchWingsLook::layout(QRectF(QPointF(0, 0), wings.size()), notchWidth, notchHeight,
        NotchGeometry::kFullWingExtra, NotchGeometry::kFullWingExtra, aspect)
        .logo;
}

// One frame of a notch card closing: folded into the wings (its logo landing on theirs) or closed
// into the bare notch (its logo fading where it is), at raw progress t of the movement, drawn as the
// presenter steps it.
class NotchCloseScene final : public ScreenTop {
public:
    NotchCloseScene(ColorScheme scheme, const AgentHUDScenes::Shot& shot, double cardHeight, bool intoWings, double t)
        : ScreenTop(scheme, foldSceneWidth, cardHeight + 40)
    {
        const double sceneHeight = cardHeight + 40;
        const QRectF card((foldSceneWidth - cardWidth) / 2, sceneHeight - cardHeight, cardWidth, cardHeight);
        const QRectF wings = wingsFrame(sceneHeight);
        const QRectF notch((foldSceneWidth - notchWidth) / 2, sceneHeight - notchHeight, notchWidth, notchHeight);
        const QRectF into = intoWings ? wings : notch;
        AgentHUDView* view = AgentHUDScenes::build(shot);
        view->setParent(this);
        view->show();
        const AgentHUDView::CloseMorph from { 0, 1, cardWidth, intoWings ? wingLogo(wings) : std::nullopt,
            into.height() };
        view->setLayoutWidth(into.width());
        view->setAnswersAlpha(0);
        CardFrameAnimation movement(card, into, HUDCardPresenter::closeDuration, CardFrameAnimation::quarticEaseInOut);
        const CardFrameAnimation::Frame frame = movement.step(std::max(t * HUDCardPresenter::closeDuration, 0.0001));
        view->setCloseMorph(AgentHUDView::CloseMorph::at(frame.raw, from));
        view->setFixedSize(childGeometry(frame.rect).size());
        view->move(childGeometry(frame.rect).topLeft());
    }
};

// The wings showing the question alert again where the card folded into them.
class WingsAlertScene final : public ScreenTop {
public:
    WingsAlertScene(ColorScheme scheme, double cardHeight)
        : ScreenTop(scheme, foldSceneWidth, cardHeight + 40)
    {
        const QRectF wings = wingsFrame(cardHeight + 40);
        auto* view = new NotchOverlayView(this);
        view->notchWidth = notchWidth;
        view->notchHeight = notchHeight;
        view->wingsFrame = QRectF(QPointF(0, 0), wings.size());
        view->agentAlert = NotchAlert::question;
        view->alertReduceMotion = true;
        view->setGeometry(childGeometry(wings));
    }
};
} // namespace

namespace AgentHUDScenes {

QList<Shot> shots()
{
    const auto destructive = AgentHUDState::waitingPermission("s", "r", "iTerm 1", "Bash", "rm -rf ~/progetti/vecchio",
        true, QStringLiteral("cancella file in modo ricorsivo/forzato (rm) fuori da una cartella temporanea"));
    auto waitingIdle = renderHUD(AgentHUDState::waitingIdle("s", "tmux %3"), false);
    waitingIdle.reply = AgentHUDRender::ReplyRow { QStringLiteral("no, usa la cartella build"), false };
    auto typedReply = renderHUD(AgentHUDState::waitingQuestion("s", "r", "kitty 1", "Quale cartella uso?", {}), false);
    typedReply.reply = AgentHUDRender::ReplyRow { QStringLiteral("build"), true };
    const auto longDone = AgentHUDState::done("s", "iTerm 2",
        QStringLiteral("Ho aggiornato il parser dei comandi e aggiunto i test che mancavano"),
        QStringLiteral("Ho aggiornato il parser dei comandi, aggiunto i test che mancavano e corretto il caso "
                       "delle virgolette annidate. Tutti i test passano."));
    const auto notchQuestion = AgentHUDState::waitingQuestion("s", "r", "tmux %3",
        "Vuoi che usi la cartella build o dist per l'output?", { "**build**", "dist", "Lascia decidere a me" });
    return {
        { "connect", renderHUD(AgentHUDState::connectPrompt("s", "iTerm 1", AgentKind::claude), false) },
        { "idle", renderHUD(AgentHUDState::idle("s", "iTerm 1"), false) },
        { "working", renderHUD(AgentHUDState::working("s", "tmux %3"), false) },
        { "question-options",
            renderHUD(AgentHUDState::waitingQuestion(
                          "s", "r", "tmux %3", "Quale cartella uso per l'output?", { "build", "dist", "out" }),
                true),
            AgentHUDView::Style::offscreen, true, 0 },
        { "question-open", typedReply },
        { "permission",
            renderHUD(
                AgentHUDState::waitingPermission("s", "r", "iTerm 1", "Bash", "npm run build", false, std::nullopt),
                false),
            AgentHUDView::Style::offscreen, true, 0 },
        { "permission-collapsed",
            renderHUD(
                AgentHUDState::waitingPermission("s", "r", "iTerm 1", "Bash", "npm test", false, std::nullopt), false),
            AgentHUDView::Style::offscreen, false },
        { "destructive", renderHUD(destructive, true) },
        { "waiting-idle-reply", waitingIdle },
        { "done", renderHUD(AgentHUDState::done("s", "iTerm 1", "Test verdi", std::nullopt), false) },
        { "done-expanded", renderHUD(longDone, false) },
        { "notch-permission",
            notchCardRender(
                AgentHUDState::waitingPermission("s", "r", "l", "Bash", "rm -rf build…", false, std::nullopt),
                QStringLiteral("req:r"), std::nullopt, false, false, std::nullopt, std::nullopt),
            AgentHUDView::Style::notch },
        { "notch-question",
            notchCardRender(notchQuestion, QStringLiteral("req:q"), std::nullopt, true, true,
                QStringLiteral("Dimmi quale opzione scegli."), std::nullopt),
            AgentHUDView::Style::notch, true, 1 },
        { "hint-signed-out", QVHintKind::signedOut(true).render() },
        { "hint-welcome", QVHintKind::benvenuto().render() },
        { "hint-ready", QVHintKind::pronto().render() },
        { "hint-onboarding-green", QVHintKind::onboarding(QStringLiteral("Microfono pronto"), true).render() },
        { "hint-onboarding-pink",
            QVHintKind::onboarding(QStringLiteral("Tieni premuto Alt e parla"), false, QStringLiteral("Alt"))
                .render() },
    };
}

AgentHUDView* build(const Shot& shot)
{
    auto* view = new AgentHUDView(shot.style);
    view->setRender(shot.render);
    view->setExpanded(shot.expanded);
    view->setAnswersAlpha(1);
    if (shot.selected)
        view->moveSelection(*shot.selected + 1);
    QSizeF size = view->fittingSize();
    if (shot.style == AgentHUDView::Style::notch)
        size.setWidth(400);
    view->setFixedSize(size.toSize());
    return view;
}

QList<UIShots::Scene> scenes()
{
    QList<UIShots::Scene> list;
    for (const Shot& shot : shots()) {
        const QSize size = std::unique_ptr<AgentHUDView>(build(shot))->size();
        list.append({ QStringLiteral("agent-") + shot.name, size.width() + 40.0, size.height() + 40.0,
            [shot](ColorScheme) { return build(shot); } });
    }
    // Only question and permission alerts rest as the dot.
    for (const AgentAlertKind kind : { AgentAlertKind::question, AgentAlertKind::permission })
        list.append({ QStringLiteral("agent-resting-dot-") + agentAlertKindRawValue(kind), screenWidth, screenHeight,
            [kind](ColorScheme scheme) -> QWidget* { return new RestingDotScene(scheme, kind); } });
    // The two ways a notch card goes: folded back into the wings that show its alert again, the logo
    // flying onto theirs, or closed into the bare notch, the logo fading in its place.
    for (const Shot& shot : shots()) {
        if (shot.name != QLatin1String("notch-question"))
            continue;
        const double cardHeight = std::unique_ptr<AgentHUDView>(build(shot))->height();
        for (const int percent : { 0, 20, 40, 60, 80, 100 }) {
            for (const bool intoWings : { true, false })
                list.append({ QStringLiteral("agent-notch-%1-%2")
                                  .arg(intoWings ? QStringLiteral("fold") : QStringLiteral("close"))
                                  .arg(percent, 3, 10, QLatin1Char('0')),
                    foldSceneWidth, cardHeight + 40, [shot, cardHeight, intoWings, percent](ColorScheme scheme) {
                        return new NotchCloseScene(scheme, shot, cardHeight, intoWings, percent / 100.0);
                    } });
        }
        list.append({ QStringLiteral("agent-notch-fold-wings"), foldSceneWidth, cardHeight + 40,
            [cardHeight](ColorScheme scheme) { return new WingsAlertScene(scheme, cardHeight); } });
    }
    // A notch card a fifth of the way into its close: the content fading, the logo on its way.
    for (const Shot& shot : shots()) {
        if (shot.name != QLatin1String("notch-question"))
            continue;
        const QSize size = std::unique_ptr<AgentHUDView>(build(shot))->size();
        list.append({ QStringLiteral("agent-notch-closing"), size.width() + 40.0, size.height() + 40.0,
            [shot](ColorScheme) -> QWidget* {
                AgentHUDView* view = build(shot);
                const AgentHUDView::CloseMorph from { 0, 1, double(view->width()), QRectF(14, 6, 20, 20), 32 };
                view->setCloseMorph(AgentHUDView::CloseMorph::at(0.2, from));
                return view;
            } });
    }
    return list;
}

} // namespace AgentHUDScenes
