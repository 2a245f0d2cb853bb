// Every card state drawn offscreen in both schemes, written as PNG files to look at, with the pixels
// that must hold sampled.
#include "HudTestSupport.h"

#include "agent/hud/AgentHUDView.h"
#include "agent/hud/AgentNotchCardState.h"
#include "agent/hud/QVHintKind.h"
#include "uikit/UIShots.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {
struct Shot {
    QString name;
    AgentHUDRender render;
    AgentHUDView::Style style = AgentHUDView::Style::offscreen;
    bool expanded = true;
    std::optional<int> selected;
};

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

QString shotsFolder()
{
    const QString folder = qEnvironmentVariable("QV_BINARY_DIR") + QStringLiteral("/ui-shots/agent-hud");
    QDir().mkpath(folder);
    return folder;
}
} // namespace

TEST(AgentHUDShotsTest, EveryStateInBothSchemes)
{
    const QString folder = shotsFolder();
    for (const auto& shot : shots()) {
        for (const auto scheme : { ColorScheme::light, ColorScheme::dark }) {
            const char* schemeName = scheme == ColorScheme::dark ? "dark" : "light";
            SCOPED_TRACE(shot.name.toStdString() + "-" + schemeName);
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
            ASSERT_GT(size.height(), 0);
            const QImage image = UIShots::renderToImage(view, scheme, size.width() + 40, size.height() + 40);
            ASSERT_FALSE(image.isNull());
            EXPECT_TRUE(image.save(QDir(folder).filePath(shot.name + "-" + schemeName + ".png")));
            // The card's middle is painted, never left transparent.
            const double ratio = image.devicePixelRatio();
            const QColor middle = image.pixelColor(int((20 + size.width() / 2) * ratio), int((20 + 4) * ratio));
            EXPECT_EQ(middle.alpha(), 255);
        }
    }
}

TEST(AgentHUDShotsTest, NotchCardIsBlackAndTheSelectedRowTakesTheBarColour)
{
    auto* view = new AgentHUDView(AgentHUDView::Style::notch);
    const auto render = notchCardRender(AgentHUDState::waitingQuestion("s", "r", "l", "Quale?", { "build", "dist" }),
        QStringLiteral("req:q"), std::nullopt, true, false, std::nullopt, std::nullopt);
    view->setRender(render);
    view->setExpanded(true);
    view->setAnswersAlpha(1);
    view->moveSelection(1);
    const QSizeF size(400, view->fittingSize().height());
    view->setFixedSize(size.toSize());
    const auto row = view->currentLayout().rows.at(0);
    const QImage image = UIShots::renderToImage(view, ColorScheme::light, size.width(), size.height());
    const double ratio = image.devicePixelRatio();
    EXPECT_EQ(image.pixelColor(int(size.width() / 2 * ratio), int(3 * ratio)).rgb(), QColor(Qt::black).rgb());
    // Without a stored bar colour the bar is white, and so is the selected row.
    const QColor rowColour = image.pixelColor(int((row.left() + 3) * ratio), int(row.center().y() * ratio));
    EXPECT_EQ(rowColour.rgb(), QColor(Qt::white).rgb());
}
