#pragma once

#include <QRectF>
#include <QString>

// The agent card shown on the real screen in eight states, one per interval, each logged with the
// rectangle it takes; then the process ends.
namespace AgentCardDemo {

// The log line of one state: the rectangle grown by the margin, its top measured down from the top of
// the first screen (primaryTop, in the y-up screen space the rectangle is in).
QString stateLine(const QString& name, const QRectF& card, double primaryTop, double margin = 12);
// The wave level of the demo, t seconds after its start: between 0.05 and 0.95.
double waveLevel(double seconds);

void runHUDDemo();

} // namespace AgentCardDemo
