#pragma once

#include <QRectF>
#include <QString>

#include <memory>
#include <optional>

class GlobalHotKeys;
class KeyTap;
class Scheduler;
class UserDefaults;

// Visual demos on the real screen, each logging the rectangles it shows and ending the process with
// status 0: the agent card in eight states, one per interval; the hint cards beside the resting bar,
// one per interval; one question card opened and closed by its hover look three times, measuring how
// far its side edges move.
namespace AgentCardDemo {

// A rectangle of the y-up screen space grown by the margin, as "x,top,width,height" with its top
// measured down from the top of the first screen (primaryTop).
QString rectFromTop(const QRectF& rect, double primaryTop, double margin);

// The log line of one state: the rectangle grown by the margin, its top measured down from the top of
// the first screen (primaryTop, in the y-up screen space the rectangle is in).
QString stateLine(const QString& name, const QRectF& card, double primaryTop, double margin = 12);
// The wave level of the demo, t seconds after its start: between 0.05 and 0.95.
double waveLevel(double seconds);

// "DEMO hint barra=(x,y wxh) visibile=0|1": the resting bar's frame as placed.
QString hintBarLine(const QRectF& bar, bool visible);
// "DEMO hint stato=<name> R=…": the hint card united with the bar, with a margin of 12.
QString hintStateLine(
    const QString& name, const QRectF& hint, const std::optional<QRectF>& bar, bool barVisible, double primaryTop);
// "DEMO hint chiusa barraVisibile=0|1 R=…": the bar once the hint has gone, with a margin of 40.
QString hintClosedLine(const std::optional<QRectF>& bar, bool barVisible, double primaryTop);
// The largest move of either side edge between the resting and the current card frame.
double sideEdgeOffset(const QRectF& resting, const QRectF& current);
// An optional rectangle as the hover lines print it.
QString describe(const std::optional<QRectF>& rect);

// Each demo's overlay follows the settings in defaults, and its cards and overlay animate on the scheduler.
void runHUDDemo(UserDefaults& defaults, Scheduler& scheduler);
void runHintDemo(UserDefaults& defaults, Scheduler& scheduler);
// The hover demo's card registers its shortcut on the given global shortcuts.
void runHoverDemo(
    std::shared_ptr<GlobalHotKeys> hotKeys, std::shared_ptr<KeyTap> keyTap, UserDefaults& defaults, Scheduler& scheduler);

} // namespace AgentCardDemo
