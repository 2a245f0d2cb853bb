#pragma once

#include <QPointF>
#include <QString>

#include <functional>
#include <optional>

class AgentCardPresenter;

// Two process-wide hooks of the agent card's edge measurements, reached from the normal card code in
// every run. Main thread only.
namespace BordoBench {

// Called by the card presenter on every tick of its frame animation, after the panel was placed for
// it, with "corsa" and, on the last tick, "fine", and the progress from 0 to 1. Empty in normal runs.
using FrameProbe = std::function<void(AgentCardPresenter& presenter, const QString& label, double progress)>;
FrameProbe& frameProbe();

// While set, the hover checks of the overlay and of the card use this point (y-up screen space)
// instead of the mouse.
std::optional<QPointF>& simulatedPointer();

} // namespace BordoBench
