#include "devmodes/AgentCardDemo.h"

#include "agent/hud/AgentHUDRender.h"
#include "agent/hud/AgentHUDState.h"
#include "agent/hud/HUDCardPresenter.h"
#include "devmodes/ModeSupport.h"
#include "overlay/DictationOverlay.h"
#include "overlay/caret/CaretLocator.h"
#include "platform/Log.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>

#include <cmath>
#include <memory>

namespace AgentCardDemo {

QString stateLine(const QString& name, const QRectF& card, double primaryTop, double margin)
{
    const double top = primaryTop - (card.y() + card.height());
    return QString::asprintf("DEMO hud stato=%s R=%.0f,%.0f,%.0f,%.0f", name.toUtf8().constData(), card.x() - margin,
        top - margin, card.width() + 2 * margin, card.height() + 2 * margin);
}

double waveLevel(double seconds)
{
    return std::sin(3 * seconds) * 0.45 + 0.5;
}

void runHUDDemo()
{
    qv::log(QStringLiteral("DEMO hud: avvio — 8 stati, uno ogni 3 s"));
    const QString label = QStringLiteral("Terminale 1");
    const QString s = QStringLiteral("d");
    const QString r = QStringLiteral("r");
    const QList<std::pair<QString, AgentHUDState>> states {
        { "connect", AgentHUDState::connectPrompt(s, label, AgentKind::claude) },
        { "idle", AgentHUDState::idle(s, label) },
        { "working", AgentHUDState::working(s, label) },
        { "question",
            AgentHUDState::waitingQuestion(s, r, label,
                QStringLiteral("Quale hosting uso per il worker delle statistiche?"),
                { QStringLiteral("Cloudflare"), QStringLiteral("Vercel"), QStringLiteral("Fly.io") }) },
        { "permission",
            AgentHUDState::waitingPermission(s, r, label, QStringLiteral("Bash"),
                QStringLiteral("npm run build && npm test"), false, std::nullopt) },
        { "destructive",
            AgentHUDState::waitingPermission(s, r, label, QStringLiteral("Bash"),
                QStringLiteral("rm -rf ~/Progetti/Quenvale/build"), true,
                QStringLiteral("cancella file in modo ricorsivo")) },
        { "needsinput", AgentHUDState::waitingIdle(s, QStringLiteral("iTerm 2")) },
        { "done",
            AgentHUDState::done(
                s, label, QStringLiteral("Ho aggiornato il worker e i 1164 test sono verdi."), std::nullopt) },
    };
    // The card grows out of the bar of an overlay that is never activated.
    static DictationOverlay* overlay = new DictationOverlay();
    static HUDCardPresenter* presenter = new HUDCardPresenter(QStringLiteral("demo"));
    const bool wave = qEnvironmentVariable("QUENVALE_HUD_DEMO_WAVE") == QLatin1String("1");
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    if (wave)
        overlay->setLevelProvider([clock] { return float(waveLevel(double(clock->elapsed()) / 1000.0)); });
    auto counter = std::make_shared<int>(0);
    const auto step = [states, counter, wave, clock] {
        if (*counter >= int(states.size())) {
            presenter->close({}, std::nullopt);
            qv::log(QStringLiteral("DEMO hud: fine"));
            DevModes::endProcess(0);
        }
        const auto& [name, state] = states[*counter];
        presenter->present(renderHUD(state, name == QLatin1String("question")));
        if (qEnvironmentVariable("QUENVALE_HUD_DEMO_ERRORX") == QLatin1String("1") && name == QLatin1String("connect"))
            QTimer::singleShot(1000, [] {
                if (AgentCardView* view = presenter->view())
                    view->shake();
            });
        if (AgentCardView* view = presenter->view(); wave && view)
            view->setWaveLevel(name == QLatin1String("question")
                    ? std::function<float()>([clock] { return float(waveLevel(double(clock->elapsed()) / 1000.0)); })
                    : std::function<float()>());
        QTimer::singleShot(500, [name] {
            if (QGuiApplication::screens().isEmpty() || !presenter->hasPanel())
                return;
            if (const auto frame = presenter->cardScreenFrame())
                qv::log(stateLine(name, *frame, CaretLocator::currentScreens().primaryTop));
        });
        ++*counter;
    };
    step();
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, step);
    timer->start(int(DevModes::secondsFromEnvironment("QUENVALE_HUD_DEMO_SECONDS", 3) * 1000));
}

} // namespace AgentCardDemo
