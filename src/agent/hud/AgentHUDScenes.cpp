#include "agent/hud/AgentHUDScenes.h"

#include "agent/hud/AgentHUDState.h"
#include "agent/hud/AgentNotchCardState.h"
#include "agent/hud/AgentRestingDot.h"
#include "agent/hud/QVHintKind.h"
#include "uikit/QVTheme.h"

#include <QPainter>
#include <QPainterPath>

#include <memory>

namespace {
constexpr double screenWidth = 360, screenHeight = 60, notchWidth = 185, notchHeight = 32;

// The top edge of a screen with its black notch and the resting dot beside it, as the dot's window
// places it.
class RestingDotScene final : public QWidget {
public:
    RestingDotScene(ColorScheme scheme, AgentAlertKind kind)
        : m_theme(scheme)
    {
        setFixedSize(int(screenWidth), int(screenHeight));
        // y-up screen points: the notch hangs from the top edge at y = screenHeight.
        const QRectF notch((screenWidth - notchWidth) / 2, screenHeight - notchHeight, notchWidth, notchHeight);
        const QRectF frame = AgentRestingDot::frameFor(notch);
        auto* dot = new AgentRestingDotView(this);
        dot->kind = kind;
        dot->setGeometry(
            QRectF(frame.x(), screenHeight - frame.y() - frame.height(), frame.width(), frame.height()).toRect());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), m_theme.background());
        p.fillRect(QRectF(0, 0, screenWidth, notchHeight), m_theme.surface());
        QPainterPath notch;
        notch.addRoundedRect(QRectF((screenWidth - notchWidth) / 2, -10, notchWidth, notchHeight + 10), 10, 10);
        p.fillPath(notch, Qt::black);
    }

private:
    QVTheme m_theme;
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
