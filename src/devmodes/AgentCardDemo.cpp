/*
 * Shows the agent card, the hint cards and a question card opened by its hover look on the real
 * screen, logs the rectangles they take up and ends the process with a verdict. The first two
 * demos run a step at once and then on a timer; a delayed check after each step reads the card's
 * frame and counts the step as unseen when there is none. What must survive between ticks lives in
 * shared pointers or function statics, because the lambdas outlive the function that starts them.
 * The hover demo instead follows a fixed timetable while a sampler measures the card.
 */
#include "devmodes/AgentCardDemo.h"

#include "agent/hud/AgentHUDRender.h"
#include "agent/hud/AgentHUDState.h"
#include "agent/hud/HUDCardPresenter.h"
#include "devmodes/HostedAgentCard.h"
#include "devmodes/ModeSupport.h"
#include "agent/hud/QVHintKind.h"
#include "agent/hud/SignedOutCard.h"
#include "overlay/AgentCardHosting.h"
#include "overlay/AgentCardPresenter.h"
#include "agent/hud/BarCardPlacement.h"
#include "overlay/DictationOverlay.h"
#include "overlay/notch/DesktopNotchedScreen.h"
#include "overlay/NotchOverlayControl.h"
#include "overlay/caret/CaretLocator.h"
#include "platform/Clock.h"
#include "platform/Log.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>

#include <cmath>
#include <memory>
#include <utility>

namespace AgentCardDemo {

QString rectFromTop(const QRectF& rect, double primaryTop, double margin)
{
    // In y-up space y is the lower edge, so y plus height is the upper one. With primaryTop 1080,
    // a margin of 12 and a card at 100,40 sized 300 by 200, the upper edge lies at 240, top is 840
    // and the text reads "88,828,324,224".
    const double top = primaryTop - (rect.y() + rect.height());
    return QString::asprintf(
        "%.0f,%.0f,%.0f,%.0f", rect.x() - margin, top - margin, rect.width() + 2 * margin, rect.height() + 2 * margin);
}

QString stateLine(const QString& name, const QRectF& card, double primaryTop, double margin)
{
    return QStringLiteral("DEMO hud stato=%1 R=%2").arg(name, rectFromTop(card, primaryTop, margin));
}

QString hintBarLine(const QRectF& bar, bool visible)
{
    // The frame is printed as it comes, in y-up space and with no margin, so its y does not
    // compare directly with the R= values of the other hint lines.
    return QString::asprintf(
        "DEMO hint barra=(%.0f,%.0f %.0fx%.0f) visibile=%d", bar.x(), bar.y(), bar.width(), bar.height(), int(visible));
}

QString hintStateLine(
    const QString& name, const QRectF& hint, const std::optional<QRectF>& bar, bool barVisible, double primaryTop)
{
    // With a bar the rectangle covers both even when barVisible is false: the flag only goes into
    // the text and does not shrink the area.
    const QRectF both = bar ? hint.united(*bar) : hint;
    return QStringLiteral("DEMO hint stato=%1 R=%2 barraVisibile=%3")
        .arg(name, rectFromTop(both, primaryTop, 12))
        .arg(int(barVisible));
}

QString hintClosedLine(const std::optional<QRectF>& bar, bool barVisible, double primaryTop)
{
    // A missing bar becomes an empty rectangle at the origin, so the line is printed all the same:
    // with primaryTop 1080 it ends in "-40,1040,80,80".
    return QStringLiteral("DEMO hint chiusa barraVisibile=%1 R=%2")
        .arg(int(barVisible))
        .arg(rectFromTop(bar.value_or(QRectF()), primaryTop, 40));
}

double sideEdgeOffset(const QRectF& resting, const QRectF& current)
{
    // A resting card spanning 100 to 400 that now spans 98 to 403 gives max(2, 3) = 3. Height and
    // vertical position play no part, so a card that only grows downwards gives 0.
    return std::max(std::abs(current.left() - resting.left()), std::abs(current.right() - resting.right()));
}

QString describe(const std::optional<QRectF>& rect)
{
    if (!rect)
        return QStringLiteral("nil");
    return QString::asprintf("(%.1f, %.1f, %.1f, %.1f)", rect->x(), rect->y(), rect->width(), rect->height());
}

double waveLevel(double seconds)
{
    // One swing takes about 2.1 s (2π/3). The level starts at 0.5 and first peaks at 0.95 after
    // about 0.52 s.
    return std::sin(3 * seconds) * 0.45 + 0.5;
}

namespace {
// Ends a demo: status 0 when every step was seen on a screen, else 1, saying how many were not.
[[noreturn]] void endDemo(const QString& area, int unseen, int steps, int drainMilliseconds)
{
    // This relies on endProcess not returning; otherwise a successful run would go on into the
    // failure text below.
    if (unseen == 0) {
        qv::log(QStringLiteral("DEMO %1: fine").arg(area));
        DevModes::endProcess(0, drainMilliseconds);
    }
    const QString line
        = QStringLiteral("DEMO %1: fine — %2 su %3 non mostrati a schermo → FAIL").arg(area).arg(unseen).arg(steps);
    qv::log(line);
    DevModes::printError(line);
    DevModes::endProcess(1, drainMilliseconds);
}

// The line of a step whose card could not be seen: no card, or no screen for it.
QString unseenLine(const QString& prefix, const QString& name)
{
    const QString noScreen = DevModes::noScreenReason();
    return QStringLiteral("%1 stato=%2: niente a schermo").arg(prefix, name)
        + (noScreen.isEmpty() ? QString() : QStringLiteral(" (") + noScreen + QLatin1Char(')'));
}
} // namespace

void runHUDDemo(UserDefaults& defaults, Scheduler& scheduler)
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
    static DictationOverlay* overlay = new DictationOverlay(
        defaults, std::make_shared<DesktopNotchedScreen>(), OverlayDesktop::makeQt(), Clock::system(), scheduler);
    // Placed as the bar home places the agent's card: beside the bar, or centred where the bar would be.
    static HUDCardPresenter* presenter = new HUDCardPresenter(defaults, QStringLiteral("demo"),
        std::make_shared<BarCardPlacement>(*overlay, false), Clock::system(), scheduler);
    const bool wave = qEnvironmentVariable("QUENVALE_HUD_DEMO_WAVE") == QLatin1String("1");
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    // The provider holds its own share of the clock, which therefore lives on after this function
    // has returned. Elapsed milliseconds are turned into the seconds that waveLevel expects.
    if (wave)
        overlay->setLevelProvider([clock] { return float(waveLevel(double(clock->elapsed()) / 1000.0)); });
    // The step is copied into the timer's connection, so the counts sit behind shared pointers:
    // the direct first call and the later ticks then advance the same numbers.
    auto counter = std::make_shared<int>(0);
    auto unseen = std::make_shared<int>(0);
    auto checked = std::make_shared<int>(0);
    const auto step = [states, counter, unseen, checked, wave, clock] {
        // At the default 3 s the first state shows at once, the eighth at 21 s, and the tick at 24
        // s finds the counter at 8 and ends the demo.
        if (*counter >= int(states.size())) {
            // A tick that comes late on a busy machine is followed closely by the next: the end waits for the
            // last state's check, or that state would pass unchecked.
            if (*checked < int(states.size()))
                return;
            presenter->close({}, std::nullopt);
            endDemo(QStringLiteral("hud"), *unseen, int(states.size()), 300);
        }
        const auto& [name, state] = states[*counter];
        presenter->present(renderHUD(state, name == QLatin1String("question")));
        if (qEnvironmentVariable("QUENVALE_HUD_DEMO_ERRORX") == QLatin1String("1") && name == QLatin1String("connect"))
            QTimer::singleShot(1000, [] {
                // The view is fetched again when the second is up, because the card may have gone
                // by then.
                if (AgentCardView* view = presenter->view())
                    view->shake();
            });
        // Only the question gets a level function. The other states are handed an empty one, so a
        // wave set for the question does not stay on a view that is still in use.
        if (AgentCardView* view = presenter->view(); wave && view)
            view->setWaveLevel(name == QLatin1String("question")
                    ? std::function<float()>([clock] { return float(waveLevel(double(clock->elapsed()) / 1000.0)); })
                    : std::function<float()>());
        // The name is copied because the counter has moved on when the check runs. The check reads
        // whichever card is open half a second later, so the interval has to be longer than 0.5 s
        // for the frame to belong to this name.
        QTimer::singleShot(500, [name, unseen, checked] {
            ++*checked;
            const std::optional<QRectF> frame = DevModes::noScreenReason().isEmpty() && presenter->hasPanel()
                ? presenter->cardScreenFrame()
                : std::nullopt;
            if (!frame) {
                ++*unseen;
                qv::log(unseenLine(QStringLiteral("DEMO hud"), name));
                return;
            }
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

namespace AgentCardDemo {

namespace {

double primaryTop()
{
    // Asked afresh for each line, so a change of screens during the demo is reflected in the
    // numbers.
    return CaretLocator::currentScreens().primaryTop;
}

bool haveScreen()
{
    return !QGuiApplication::screens().isEmpty();
}

// Runs the step at once, then once per interval of QUENVALE_HUD_DEMO_SECONDS (3 s by default).
void everyInterval(const std::function<void()>& step)
{
    // The connection keeps its own copy of the step, so anything a step counts has to be reached
    // through a pointer or a static.
    step();
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, step);
    timer->start(int(DevModes::secondsFromEnvironment("QUENVALE_HUD_DEMO_SECONDS", 3) * 1000));
}

void later(double seconds, const std::function<void()>& action)
{
    // The application object is the context, so an action still pending when that object is
    // destroyed is dropped instead of run.
    QTimer::singleShot(int(seconds * 1000), QCoreApplication::instance(), action);
}

// The hint card beside the bar, wired to the overlay as the running home wires it.
SignedOutCard& hintCardBeside(DictationOverlay& overlay, Scheduler& scheduler)
{
    // Built on the first call only: later calls get the same card whatever they pass in. The
    // handlers keep a reference to that first overlay, which must therefore live as long as the
    // card.
    static SignedOutCard* card = [&overlay, &scheduler] {
        auto* hint = new SignedOutCard(
            overlay.defaults(), std::make_shared<BarCardPlacement>(overlay, false), Clock::system(), scheduler);
        QObject::connect(hint, &SignedOutCard::aboutToOpen, hint, [&overlay] { overlay.settleBar(); });
        auto barWasVisible = std::make_shared<bool>(false);
        // Visibility is read before the bar is hidden, and or-ed into the old value. When a second
        // card takes over while the bar is already hidden, restingVisible gives false, but the
        // true from the first takeover is kept.
        QObject::connect(hint, &SignedOutCard::barTakenOver, hint, [&overlay, barWasVisible] {
            *barWasVisible = *barWasVisible || overlay.restingVisible();
            overlay.hideBarForCard();
        });
        // The bar comes back only if it was visible before the takeover. The flag is then cleared,
        // so the next card starts from what the bar shows at that time.
        QObject::connect(hint, &SignedOutCard::closed, hint, [&overlay, barWasVisible] {
            if (*barWasVisible)
                overlay.restoreBarAfterCard();
            *barWasVisible = false;
        });
        return hint;
    }();
    return *card;
}

} // namespace

void runHintDemo(UserDefaults& defaults, Scheduler& scheduler)
{
    const QList<std::pair<QString, QVHintKind>> panels {
        { QStringLiteral("benvenuto"), QVHintKind::benvenuto() },
        { QStringLiteral("disconnesso"), QVHintKind::signedOut(true) },
    };
    qv::log(QStringLiteral("DEMO hint: avvio — %1 riquadri").arg(panels.size()));
    static DictationOverlay* overlay = new DictationOverlay(
        defaults, std::make_shared<DesktopNotchedScreen>(), OverlayDesktop::makeQt(), Clock::system(), scheduler);
    // Unlike the overlay of the HUD demo this one is activated, since the lines report its resting
    // bar next to the card.
    overlay->activate();
    SignedOutCard& hint = hintCardBeside(*overlay, scheduler);
    auto counter = std::make_shared<int>(0);
    auto unseen = std::make_shared<int>(0);
    everyInterval([panels, counter, unseen, &hint] {
        const int steps = int(panels.size());
        if (*counter >= steps) {
            // The first closing ends the demo: later ticks have nothing left to show.
            static bool closing = false;
            if (std::exchange(closing, true))
                return;
            // Read once the card has folded and handed the bar back: a fixed wait read it mid-fold on a busy machine.
            hint.dismiss([unseen, steps] {
                // With no screen there is no bar rectangle worth logging, so the demo ends here
                // with its count of unseen steps.
                if (!haveScreen())
                    endDemo(QStringLiteral("hint"), *unseen, steps, 0);
                qv::log(hintClosedLine(overlay->restingFrame(), overlay->restingVisible(), primaryTop()));
                later(2.5, [unseen, steps] { endDemo(QStringLiteral("hint"), *unseen, steps, 0); });
            });
            return;
        }
        const auto& [name, kind] = panels[*counter];
        // Logged before the card is shown, while the bar still has the state that the previous
        // step left it in.
        if (overlay->restingPanel() && haveScreen())
            qv::log(hintBarLine(overlay->restingFrame().value_or(QRectF()), overlay->restingVisible()));
        hint.show(kind);
        later(0.9, [name, unseen, &hint] {
            const std::optional<QRectF> frame
                = DevModes::noScreenReason().isEmpty() ? hint.cardFrame() : std::optional<QRectF>();
            if (!frame) {
                ++*unseen;
                qv::log(unseenLine(QStringLiteral("DEMO hint"), name));
                return;
            }
            // Without a resting panel the bar is left out, and hintStateLine then measures the
            // card alone.
            const std::optional<QRectF> bar
                = overlay->restingPanel() ? overlay->restingFrame() : std::optional<QRectF>();
            qv::log(hintStateLine(name, *frame, bar, overlay->restingVisible(), primaryTop()));
        });
        ++*counter;
    });
}

void runHoverDemo(
    std::shared_ptr<GlobalHotKeys> hotKeys, std::shared_ptr<KeyTap> keyTap, UserDefaults& defaults, Scheduler& scheduler)
{
    static HostedAgentCard* card = new HostedAgentCard(defaults, scheduler, std::move(hotKeys), std::move(keyTap));
    const AgentHUDRender render = renderHUD(
        AgentHUDState::waitingQuestion(QStringLiteral("demo"), QStringLiteral("r"), QStringLiteral("Terminale 1"),
            QStringLiteral("Procedo con la migrazione del database?"), { QStringLiteral("Sì"), QStringLiteral("No") }),
        false);
    card->hosting.overlayMain(render);

    struct Measure {
        std::optional<QRectF> resting;
        double largest = 0;
        int samples = 0;
    };
    // Static, so the capture-free lambdas below can share it after this function has returned.
    static Measure measure;
    auto* sampler = new QTimer(QCoreApplication::instance());
    QObject::connect(sampler, &QTimer::timeout, [] {
        // Frames are skipped until the resting one is known, so the opening movement of the card
        // does not count as a deviation.
        const std::optional<QRectF> frame = card->cardFrame();
        if (!frame || !measure.resting)
            return;
        ++measure.samples;
        measure.largest = std::max(measure.largest, sideEdgeOffset(*measure.resting, *frame));
    });
    // Integer division gives 8 ms, or about 125 samples a second at best.
    sampler->start(1000 / 120);

    later(1.2, [] {
        measure.resting = card->cardFrame();
        qv::log(QStringLiteral("HOVERDEMO riposo=") + describe(measure.resting));
    });
    // The passes start at 1.5, 3.7 and 5.9 s. Each opens the card, sends the same render again
    // while it is open, closes it, and sends the render once more 0.2 s later, so redrawing is
    // measured in both looks. The last action falls at 7.1 s, ahead of the report at 9 s.
    for (int pass = 0; pass < 3; ++pass) {
        const double start = 1.5 + 2.2 * pass;
        later(start, [] { card->hosting.setAgentHoverDemo(true); });
        later(start + 0.3, [render] { card->hosting.overlayMain(render); });
        later(start + 1.0, [] { card->hosting.setAgentHoverDemo(false); });
        later(start + 1.2, [render] { card->hosting.overlayMain(render); });
    }
    later(9.0, [] {
        qv::log(QString::asprintf("HOVERDEMO esito: scarto max bordi laterali (card a riposo e aperta) = %.3f pt su "
                                  "%d campioni; fine=",
                    measure.largest, measure.samples)
            + describe(card->cardFrame()) + QStringLiteral(" riposo=") + describe(measure.resting));
        if (AgentCardPresenter* presenter = card->hosting.presenter())
            presenter->close(nullptr, std::nullopt);
    });
    // No card measured at rest on a screen: nothing of the hover look was seen.
    later(9.8, [] {
        // The verdict depends on a screen, a resting frame and at least one sample. The measured
        // deviation is only reported and does not change the exit status.
        const QString noScreen = DevModes::noScreenReason();
        if (noScreen.isEmpty() && measure.resting && measure.samples > 0)
            DevModes::endProcess(0, 0);
        const QString line = QStringLiteral("HOVERDEMO: nessuna card misurata a schermo → FAIL")
            + (noScreen.isEmpty() ? QString() : QStringLiteral(" (") + noScreen + QLatin1Char(')'));
        qv::log(line);
        DevModes::printError(line);
        DevModes::endProcess(1, 0);
    });
}

} // namespace AgentCardDemo
