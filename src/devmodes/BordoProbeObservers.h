#pragma once

#include <QObject>
#include <QString>

#include <functional>

class UserDefaults;

// The edge measurement's probe notifications, session-bus signals that an outside script sends to
// annotate a run: a simulated pointer, a phase marker and a click on the card. Observed once per
// process, when the agent card starts on an overlay; they act only while the edge diagnostics are
// on, and without them no bus connection is made at all.
namespace BordoProbeObservers {

// The diagnostics are on as defaults says (the store outlives the process's observers); onPointer runs with the
// payload after the simulated pointer was set; onClick as a click on the card.
void install(
    const UserDefaults& defaults, std::function<void(const QString&)> onPointer, std::function<void()> onClick);
[[nodiscard]] bool installed();

// What each notification does; the bus calls these.
void pointer(const QString& payload);
void phase(const QString& name);
void click();

} // namespace BordoProbeObservers

// Receives the bus signals on the main thread.
class BordoProbeReceiver final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
public Q_SLOTS:
    void pointer(const QString& payload) { BordoProbeObservers::pointer(payload); }
    void phase(const QString& name) { BordoProbeObservers::phase(name); }
    void click() { BordoProbeObservers::click(); }
};
