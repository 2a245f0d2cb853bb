/*
 * Builds a settings row around a pill-shaped switch and passes the switch's changes to a callback.
 */
#include "uikit/QVPanelToggle.h"

#include "uikit/QVM3Switch.h"

namespace {
QVM3Switch* pillSwitch(bool isOn, Scheduler& scheduler)
{
    QVM3Switch::Options options;
    options.showsIcons = true;
    options.pill = true;
    return new QVM3Switch(isOn, options, scheduler);
}
} // namespace

QVPanelToggle::QVPanelToggle(const QString& title, const QString& caption, bool learnMore, bool isOn,
    Scheduler& scheduler, std::function<void(bool)> onSet, QWidget* parent)
    : QVPanelRow({ title, caption, {}, learnMore }, pillSwitch(isOn, scheduler), parent)
{
    // An empty onSet gets no connection, since calling an empty std::function throws; the lambda
    // keeps its own copy.
    if (onSet)
        connect(toggle(), &QVM3Switch::toggled, this, [onSet](bool on) { onSet(on); });
}

QVM3Switch* QVPanelToggle::toggle() const
{
    return static_cast<QVM3Switch*>(control());
}
