#pragma once

#include "overlay/BordoHooks.h"

#include <QList>
#include <QPair>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AgentBridgeServer;
class AgentCardHosting;
class AgentCardNotchPlaces;
class AgentHUDController;
class AgentSummaryRequester;
class GlobalHotKeys;
class KeyTap;
class NotchOverlay;
class NotchedScreen;
class Scheduler;
class UserDefaults;

// The agent card's top edge under the notch, measured frame by frame: a fixed script of cards opens,
// resizes, closes and expands at the notch of a fresh overlay; every animation tick of the card is
// measured against the screen's top edge and a few pixel shots of the card's top row are taken. One
// line per phase, then a verdict; the process ends 0 when every phase passed, 1 otherwise, 2 without
// the notch home.
namespace BordoBench {

// One phase's measurements: ticks seen, ticks off the edge, the largest deviation (pt), and the
// shots with their count of light pixels where the card should be dark (-1: not measurable).
struct Tally {
    int frames = 0;
    int off = 0;
    double worst = 0;
    QList<QPair<QString, int>> shots;
};

// Deviations up to this are on the edge.
inline constexpr double tolerance = 0.01;
// The progress points of each phase where a shot is taken.
inline const QList<double> shotPlan { 0.12, 0.30, 0.55 };

// Adds one measured tick to the tally.
void countTick(Tally& tally, double deviation);
// The first pending point reached by a running tick's progress, removed from the list (at most one
// per tick).
std::optional<double> dueShot(QList<double>& pending, double progress);
// "bordo-<phase>-<progress × 100, rounded>".
QString shotName(const QString& phase, double progress);
// PASS when the phase saw a tick, none off the edge, and every shot clean.
bool phasePassed(const Tally& tally);
// "BORDOBENCH <phase>: fotogrammi=… scostati=… peggiore=… pt scatti[…] → PASS|FAIL".
QString reportLine(const QString& phase, const Tally& tally);

// On the main thread with the switch's value as the shots' folder, the card placed at the notch of the given
// wings as the running home places it, its shortcut on the given global shortcuts; returns at once after scheduling
// the script. It needs the notch home on a screen with a notch, as the given screens say (the wings' own). Its
// overlay follows the settings in defaults and animates on the scheduler.
void run(const QString& folder, NotchOverlay& wings, std::shared_ptr<AgentCardNotchPlaces> notchPlaces,
    const NotchedScreen& screens, std::shared_ptr<GlobalHotKeys> hotKeys, std::shared_ptr<KeyTap> keyTap,
    UserDefaults& defaults, Scheduler& scheduler);

// The live measurement: the program's own card controller under the notch, with the edge
// diagnostics on, for an outside script that connects agents through QUENVALE_AGENT_SOCK and
// annotates the log through the probe notifications. Ends 0 after the measuring time, 1 when the
// bridge does not start, 2 without the socket, the notch home or the diagnostics.
// startOnOverlay starts the controller on the given card hosting (the overlay's) as agent mode does; the edge
// diagnostics describe the given wings (the controller's).
// The controller is built with liveMeasureSummaries(), which answers a little later as the backend does. The notch
// home is read over the given screens (the wings' own); the overlay's card registers its shortcut on the given global
// shortcuts, follows the settings in defaults and animates on the scheduler.
void runLiveMeasure(AgentBridgeServer& server, NotchOverlay& wings, const NotchedScreen& screens,
    const std::function<void(AgentCardHosting&)>& startOnOverlay, std::shared_ptr<GlobalHotKeys> hotKeys,
    std::shared_ptr<KeyTap> keyTap, UserDefaults& defaults, Scheduler& scheduler);
[[nodiscard]] std::shared_ptr<AgentSummaryRequester> liveMeasureSummaries();

// The probe notifications, each a signal on the session bus: this interface, and the members
// "puntatore" (a string payload), "fase" (a string) and "clic".
inline constexpr const char* probeInterface = "com.orlenz.wordfallen.bordo";
// The point a pointer payload names, in the y-up space of the screen frame: "notch" just under the
// top edge at the middle, "fuori" 400 pt below it, else exactly two numbers "x,y"; none otherwise.
std::optional<QPointF> pointerTarget(const QString& payload, const QRectF& frame);
// "BORDOMISURA t=<time> puntatore <payload> → <x,y>|mouse vero".
QString pointerLine(double time, const QString& payload, const std::optional<QPointF>& point);
// The monotonic clock of the card's own edge lines, in seconds.
double mediaTime();

} // namespace BordoBench
