/*
 * Measures how far the top of the agent card strays from the screen's top edge while it moves. In
 * the scripted bench, timed steps show and close prepared cards in five phases; the frame probe
 * passes each reported frame to the bench, which adds it to the tally of the current phase and now
 * and then renders the card to look for light gaps. The report turns the tallies into verdicts and
 * the exit status. The live variant gives no verdict: it puts the card on a real bridge socket for
 * a set time. Both need the notch home and ignore what occupies the notch band.
 */
#include "devmodes/BordoBench.h"

#include "agent/bridge/AgentBridgeServer.h"
#include "agent/hud/AgentHUDController.h"
#include "agent/hud/AgentHUDRender.h"
#include "agent/hud/AgentHUDState.h"
#include "agent/hud/AgentHUDView.h"
#include "agent/hud/AgentNotchCardState.h"
#include "agent/hud/AgentSummaryRequester.h"
#include "agent/hud/HUDCardPresenter.h"
#include "agent/hud/NotchOverlayWingsView.h"
#include "core/Settings.h"
#include "devmodes/HostedAgentCard.h"
#include "devmodes/ModeSupport.h"
#include "overlay/NonActivatingPanel.h"
#include "overlay/OverlayHelpers.h"
#include "overlay/ScreenSpace.h"
#include "overlay/notch/NotchOccupancy.h"
#include "overlay/notch/NotchOverlay.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "uikit/PngFile.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace BordoBench {

// A deviation equal to the tolerance still counts as on the edge. The worst value is kept even
// when it lies within the tolerance, so the report shows how close a passing phase came.
void countTick(Tally& tally, double deviation)
{
    ++tally.frames;
    if (deviation > tolerance)
        ++tally.off;
    tally.worst = std::max(tally.worst, deviation);
}

std::optional<double> dueShot(QList<double>& pending, double progress)
{
    if (pending.isEmpty() || progress < pending.first())
        return std::nullopt;
    return pending.takeFirst();
}

// Progress becomes a rounded percentage: avviso at 0.254 gives bordo-avviso-25. Two shots of a
// phase that round to the same percentage share a name, and so a file.
QString shotName(const QString& phase, double progress)
{
    return QStringLiteral("bordo-%1-%2").arg(phase).arg(qRound(progress * 100));
}

// A phase without frames fails, so a card that never moved cannot pass. A phase without shots can
// pass, since all_of holds for an empty list, while a shot that returned -1 fails it like any
// other nonzero count.
bool phasePassed(const Tally& tally)
{
    return tally.frames >= 1 && tally.off == 0
        && std::all_of(tally.shots.cbegin(), tally.shots.cend(), [](const auto& shot) { return shot.second == 0; });
}

QString reportLine(const QString& phase, const Tally& tally)
{
    QStringList shots;
    for (const auto& [name, count] : tally.shots)
        shots << QStringLiteral("%1=%2px").arg(name).arg(count);
    // The last three texts go in through a single arg call, which fills their places in one pass,
    // so a percent sign inside the shot list is not taken for a place marker.
    return QStringLiteral("BORDOBENCH %1: fotogrammi=%2 scostati=%3 peggiore=%4 pt scatti[%5] → %6")
        .arg(phase)
        .arg(tally.frames)
        .arg(tally.off)
        .arg(QString::asprintf("%.3f", tally.worst), shots.join(u' '),
            phasePassed(tally) ? QStringLiteral("PASS") : QStringLiteral("FAIL"));
}

// Coordinates are y-up, so the top edge is y plus height. For a frame with y 900 and height 200
// the top is 1100: notch aims at 1092 and fuori at 700, both at the middle of the width.
std::optional<QPointF> pointerTarget(const QString& payload, const QRectF& frame)
{
    const double top = frame.y() + frame.height();
    if (payload == QLatin1String("notch"))
        return QPointF(frame.center().x(), top - 8);
    if (payload == QLatin1String("fuori"))
        return QPointF(frame.center().x(), top - 400);
    QList<double> numbers;
    for (const QString& piece : payload.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const double value = piece.trimmed().toDouble(&ok);
        if (ok && std::isfinite(value))
            numbers << value;
    }
    if (numbers.size() != 2)
        return std::nullopt;
    return QPointF(numbers[0], numbers[1]);
}

// No point means that the real mouse is used, and the line says so. A target taken from the notch
// payload could read "t=12.5000 puntatore notch → 500.0,1092.0".
QString pointerLine(double time, const QString& payload, const std::optional<QPointF>& point)
{
    return QStringLiteral("BORDOMISURA t=%1 puntatore %2 → %3")
        .arg(QString::asprintf("%.4f", time), payload,
            point ? QString::asprintf("%.1f,%.1f", point->x(), point->y()) : QStringLiteral("mouse vero"));
}

// Taken from the steady clock, so changes to the system time do not disturb it. Only differences
// between two readings mean anything.
double mediaTime()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

namespace {

// Whatever occupies the band, the card docks under the notch: the bench reads no band.
void ignoreNotchOccupancy()
{
    // Replaces the reader of the shared object, so it holds for the whole process and is not
    // undone.
    NotchOccupancy::shared().setReader(std::make_shared<NullNotchBandReader>());
}

// The order of the report lines. The labels must equal those given to startPhase: one without a
// tally is reported with no frames and fails.
const QStringList phaseOrder { QStringLiteral("avviso"), QStringLiteral("scelte"), QStringLiteral("puntino"),
    QStringLiteral("classica"), QStringLiteral("hover") };

// The screen's top edge (y-up) above the card: the screen whose span holds the card's middle.
std::optional<double> screenTopAbove(const QRectF& card)
{
    for (const QVScreenBox& box : ScreenSpace::screenBoxes())
        if (box.frame.left() <= card.center().x() && card.center().x() < box.frame.right())
            return box.frame.bottom();
    return std::nullopt;
}

// The state of one bench run, shared by the script's steps and the frame probe: the hosted card,
// the prepared renders and what has been measured so far.
struct Bench {
    Bench(NotchOverlay& wings, std::shared_ptr<AgentCardNotchPlaces> notchPlaces,
        std::shared_ptr<GlobalHotKeys> hotKeys, std::shared_ptr<KeyTap> keyTap, UserDefaults& defaults,
        Scheduler& scheduler)
        : wings(wings)
        , card(defaults, scheduler, std::move(hotKeys), std::move(keyTap), std::move(notchPlaces),
              std::make_shared<NotchOverlayWingsView>(wings))
    {
    }

    NotchOverlay& wings;
    QString folder;
    HostedAgentCard card;
    QHash<QString, Tally> tallies;
    // Starts as the first phase, so frames reported before the script's first step are counted
    // there too.
    QString phase = QStringLiteral("avviso");
    // The progress values still to be photographed, by phase; dueShot takes them from the front.
    QHash<QString, QList<double>> pending;
    AgentHUDRender questionCard;
    AgentHUDRender choicesCard;
    AgentHUDRender permissionCard;
    AgentHUDRender classicCard;

    // Frames reported from here on belong to this label until the next call. Those of a closing
    // card therefore count for the phase that showed it.
    void startPhase(const QString& label)
    {
        phase = label;
        pending.insert(label, shotPlan);
    }

    void measure(AgentCardPresenter& presenter, const QString& label, double progress);
    // Returns the number of light pixels, or -1 when the row cannot be measured, which makes the
    // phase fail.
    int takeShot(HUDCardPresenter& presenter, double screenTop, const QString& name) const;
    [[noreturn]] void report() const;
};

void Bench::measure(AgentCardPresenter& presenter, const QString& label, double progress)
{
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    auto* hud = dynamic_cast<HUDCardPresenter*>(&presenter);
    // Frames of a presenter other than the hosted one, or of one without panel or view, are left
    // out of the tally altogether.
    if (!hud || &presenter != card.hosting.presenter() || !hud->panel() || !hud->cardView())
        return;
    const QRectF frame = hud->cardFrame();
    const std::optional<double> top = screenTopAbove(frame);
    if (!top)
        return;
    Tally& tally = tallies[phase];
    // The panel is the card: the view's top is the panel's, and the drawn shape's top is the mask's.
    const AgentHUDView* view = hud->cardView();
    const double viewTop = frame.y() + view->height();
    const double shapeTop = frame.y() + view->notchMaskBottom().value_or(view->height());
    // The larger of the two gaps counts. With y 700, a view 200 high and the screen's top at 900,
    // the view is exact, but a mask value of 197 puts the shape at 897 and gives 3. Without a mask
    // the two are equal.
    countTick(tally, std::max(std::abs(viewTop - *top), std::abs(shapeTop - *top)));
    // Other labels still count as frames above; shots are taken only during corsa.
    if (label == QLatin1String("corsa"))
        if (dueShot(pending[phase], progress)) {
            // Named after the progress actually reached, which can lie beyond the planned value.
            const QString name = shotName(phase, progress);
            tally.shots.append({ name, takeShot(*hud, *top, name) });
        }
}

// The card's top row at the screen's edge, drawn over a light background: every light pixel there is
// a gap between the card and the edge.
int Bench::takeShot(HUDCardPresenter& presenter, double screenTop, const QString& name) const
{
    NonActivatingPanel* panel = presenter.panel();
    const QRectF frame = presenter.cardFrame();
    const double scale = panel->devicePixelRatioF();
    const int width = qRound(scale * panel->width());
    const int height = qRound(scale * panel->height());
    if (width <= 0 || height <= 0)
        return -1;
    // In this format the bytes lie as red, green, blue and alpha on every platform, which the
    // pixel loop below relies on.
    QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(QColor::fromRgbF(0.93f, 0.92f, 0.90f));
    {
        QPainter painter(&image);
        // With DrawChildren alone the panel's own background is not painted, so wherever the card
        // leaves a gap the light fill shows through. The enclosing block ends the painter before
        // the pixels are read.
        panel->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    // Image rows count downwards while the screen is y-up. At scale 2 a panel 200 high has 400
    // rows: an edge 200 above its base gives row 0, and 197 gives row 6. An edge 203 above it
    // gives -6, so the card stops short of the edge and the shot returns -1.
    const int row = height - qRound(scale * (screenTop - frame.y()));
    if (row < 0 || row >= height)
        return -1;
    // Leaves out 11 points at either side, rounded inwards. A panel 300 wide at scale 2 has 600
    // columns, of which 22 to 578 are read.
    const int first = std::max(0, int(std::ceil(scale * 11)));
    const int last = std::min(width - 1, int(std::floor(scale * (panel->width() - 11))));
    if (first >= last)
        return -1;
    int light = 0;
    const uchar* line = image.constScanLine(row);
    for (int x = first; x <= last; ++x) {
        const uchar* pixel = line + 4 * x;
        // The bare background sums to about 701, far above the limit of 300, so even a
        // half-covered pixel over black counts as light.
        if (int(pixel[0]) + pixel[1] + pixel[2] > 300)
            ++light;
    }
    // A shot that cannot be saved still counts.
    FileError ignored;
    (void)PngFile::write(image, QDir(folder).filePath(name + QStringLiteral(".png")), ignored);
    return light;
}

// The lines of all phases are printed even after one has failed; a single failure is enough for
// exit status 1.
void Bench::report() const
{
    bool passed = true;
    for (const QString& label : phaseOrder) {
        const Tally tally = tallies.value(label);
        passed = passed && phasePassed(tally);
        DevModes::printOutput(reportLine(label, tally));
    }
    DevModes::printOutput(
        QStringLiteral("BORDOBENCH esito: ") + (passed ? QStringLiteral("PASS") : QStringLiteral("FAIL")));
    DevModes::endProcess(passed ? 0 : 1);
}

// The question and choices renders share state, key and summary and differ only in the fourth
// argument. The classic card shows the same question through renderHUD instead of notchCardRender.
void buildCards(Bench& bench)
{
    const AgentHUDState question
        = AgentHUDState::waitingQuestion(QStringLiteral("s"), QStringLiteral("r"), QStringLiteral("Terminale 1"),
            QStringLiteral("Procedo con la migrazione del database o preferisci che prima scriva i test?"),
            { QStringLiteral("Procedi"), QStringLiteral("Prima i test") });
    const AgentHUDState permission
        = AgentHUDState::waitingPermission(QStringLiteral("s"), QStringLiteral("p"), QStringLiteral("Terminale 1"),
            QStringLiteral("Bash"), QStringLiteral("npm run build && npm test"), false, std::nullopt);
    const QString summary = QStringLiteral("Chiede se procedere con la migrazione o scrivere prima i test.");
    bench.questionCard
        = notchCardRender(question, QStringLiteral("k1"), summary, false, false, std::nullopt, std::nullopt);
    bench.choicesCard
        = notchCardRender(question, QStringLiteral("k1"), summary, true, false, std::nullopt, std::nullopt);
    bench.permissionCard
        = notchCardRender(permission, QStringLiteral("k2"), std::nullopt, false, false, std::nullopt, std::nullopt);
    bench.classicCard = renderHUD(question, false);
}

void closeCard(Bench& bench)
{
    // Does nothing when no presenter exists, so a step may close a card that never came up.
    if (AgentCardPresenter* presenter = bench.card.hosting.presenter())
        presenter->close(nullptr, std::nullopt);
}

} // namespace

void run(const QString& folder, NotchOverlay& wings, std::shared_ptr<AgentCardNotchPlaces> notchPlaces,
    const NotchedScreen& screens, std::shared_ptr<GlobalHotKeys> hotKeys, std::shared_ptr<KeyTap> keyTap,
    UserDefaults& defaults, Scheduler& scheduler)
{
    (void)QDir().mkpath(folder);
    if (!homeIsNotch(defaults, screens)) {
        DevModes::printOutput(QStringLiteral("BORDOBENCH: serve la casa notch (lancia con -uiHome notch)"));
        DevModes::endProcess(2);
    }
    ignoreNotchOccupancy();

    // Lives until the process ends, because the probe and the timers use it after run has
    // returned. Being static, it needs no capture in their lambdas.
    static Bench* bench = new Bench(
        wings, std::move(notchPlaces), std::move(hotKeys), std::move(keyTap), defaults, scheduler);
    bench->folder = folder;
    BordoBench::frameProbe() = [](AgentCardPresenter& presenter, const QString& label, double progress) {
        bench->measure(presenter, label, progress);
    };
    // Must come before the script runs, since its steps show these renders as they are.
    buildCards(*bench);

    // Delays are seconds from now, not from the previous step, since all timers start together.
    // The choices card replaces the question card without a close between them, and the hover
    // phase acts on the classic card that is still open. Moving a step means checking that the
    // next one still leaves the card time to finish.
    const QList<std::pair<double, std::function<void()>>> script {
        { 0.3,
            [] {
                bench->startPhase(QStringLiteral("avviso"));
                bench->wings.showAgentAlert(NotchAlert::question, false);
            } },
        { 1.2, [] { bench->card.hosting.overlayMain(bench->questionCard); } },
        { 2.4,
            [] {
                bench->startPhase(QStringLiteral("scelte"));
                bench->card.hosting.overlayMain(bench->choicesCard);
            } },
        { 3.6, [] { closeCard(*bench); } },
        { 4.6,
            [] {
                bench->startPhase(QStringLiteral("puntino"));
                bench->card.hosting.overlayMain(bench->permissionCard);
            } },
        { 5.8, [] { closeCard(*bench); } },
        { 6.8,
            [] {
                bench->startPhase(QStringLiteral("classica"));
                bench->card.hosting.overlayMain(bench->classicCard);
            } },
        { 8.0,
            [] {
                bench->startPhase(QStringLiteral("hover"));
                bench->card.hosting.setAgentHoverDemo(true);
            } },
        { 9.2, [] { closeCard(*bench); } },
        { 10.2, [] { bench->report(); } },
    };
    for (const auto& [delay, step] : script)
        QTimer::singleShot(std::chrono::milliseconds(qRound(delay * 1000)), QCoreApplication::instance(), step);
}

std::shared_ptr<AgentSummaryRequester> liveMeasureSummaries()
{
    // Summaries come as from the backend, a little later, without a request.
    class LaterSummaries final : public AgentSummaryRequester {
    public:
        void request(const AgentSummaryRequest&, Done done) override
        {
            // The callback is copied into the timer because request returns long before it is
            // called. What was asked is ignored, so every card gets the same text.
            QTimer::singleShot(std::chrono::milliseconds(1800), QCoreApplication::instance(), [done] {
                done(QStringLiteral("La misura del bordo alto chiede se procedere subito con la migrazione del "
                                    "database oppure scrivere prima i test di integrazione, e aspetta una scelta."));
            });
        }
    };
    return std::make_shared<LaterSummaries>();
}

// Ends with status 2 when the socket, the notch home or the edge diagnostics are missing, and 1
// when the bridge does not start. All three conditions are checked before the bridge opens.
void runLiveMeasure(AgentBridgeServer& server, NotchOverlay& wings, const NotchedScreen& screens,
    const std::function<void(AgentCardHosting&)>& startOnOverlay, std::shared_ptr<GlobalHotKeys> hotKeys,
    std::shared_ptr<KeyTap> keyTap, UserDefaults& defaults, Scheduler& scheduler)
{
    const QString socket = qEnvironmentVariable("QUENVALE_AGENT_SOCK");
    if (socket.isEmpty()) {
        DevModes::printError(QStringLiteral("BORDOREALE: serve QUENVALE_AGENT_SOCK (socket temporaneo)"));
        DevModes::endProcess(2);
    }
    if (!homeIsNotch(defaults, screens)) {
        DevModes::printError(QStringLiteral("BORDOREALE: serve la casa notch (-uiHome notch)"));
        DevModes::endProcess(2);
    }
    if (!OverlayHelpers::bordoDiagEnabled(defaults)) {
        DevModes::printError(QStringLiteral("BORDOREALE: serve QUENVALE_BORDO_DIAG=1"));
        DevModes::endProcess(2);
    }
    const double seconds = DevModes::secondsFromEnvironment("QUENVALE_BORDO_REALE_SECONDS", 300);

    // Nothing is answered by itself: a destructive request waits for the card like any other.
    server.autoAllow = false;
    if (const auto error = server.startBridge(socket)) {
        DevModes::printError(QStringLiteral("BORDOREALE: ponte non avviato — ") + error->description());
        DevModes::endProcess(1);
    }
    ignoreNotchOccupancy();
    qv::log(QStringLiteral("BORDOREALE: occupazione della notch ignorata (si misura la card attaccata)"));
    // The overlay (and its card hosting) for the rest of the run.
    static HostedAgentCard* overlay = new HostedAgentCard(
        defaults, scheduler, std::move(hotKeys), std::move(keyTap), nullptr, std::make_shared<NotchOverlayWingsView>(wings));
    // An empty function is allowed and skipped. The hosting passed here belongs to an object that
    // is never deleted, so the receiver may keep the reference.
    if (startOnOverlay)
        startOnOverlay(overlay->hosting);
    const QString ready = QStringLiteral("BORDOREALE pronto su ") + socket;
    qv::log(ready);
    DevModes::printError(ready);
    const qint64 limit = qint64(std::clamp(seconds, 0.0, 30.0 * 24 * 3600) * 1000.0);
    // Status 0 says only that the time ran out; nothing measured meanwhile affects it. The server
    // is held by reference and must last until then.
    QTimer::singleShot(std::chrono::milliseconds(limit), QCoreApplication::instance(), [&server] {
        server.stopBridge();
        DevModes::endProcess(0);
    });
}

} // namespace BordoBench
