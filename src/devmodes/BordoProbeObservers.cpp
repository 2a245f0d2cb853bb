/*
 * Turns three session-bus signals into a simulated pointer, log lines and calls into the card. One
 * process-wide record, filled by install, holds the settings and the two callbacks; the receiver's
 * slots lead to pointer, phase and click, which read it. Each of these asks for the diagnostics
 * switch again when it runs, not just at the connection.
 */
#include "devmodes/BordoProbeObservers.h"

#include "devmodes/BordoBench.h"
#include "overlay/notch/NotchGeometry.h"
#include "overlay/notch/NotchScreens.h"
#include "overlay/OverlayHelpers.h"
#include "overlay/ScreenSpace.h"
#include "platform/Log.h"

#include <QCoreApplication>
#include <QDBusConnection>

namespace BordoProbeObservers {

namespace {
struct Callbacks {
    bool installed = false;
    const UserDefaults* defaults = nullptr;
    std::function<void(const QString&)> onPointer;
    std::function<void()> onClick;
};

Callbacks& callbacks()
{
    static Callbacks c;
    return c;
}

bool diagnosticsOn()
{
    // Null until install has run, so before that the diagnostics count as off and the three
    // notifications do nothing.
    const UserDefaults* defaults = callbacks().defaults;
    return defaults && OverlayHelpers::bordoDiagEnabled(*defaults);
}

// The notched screen's frame, else the main screen's, else the zero rectangle (y-up).
QRectF referenceFrame()
{
    const auto screens = NotchScreens::current();
    if (const auto notched = NotchGeometry::notchedScreen(screens, 0))
        return screens[size_t(*notched)].frame;
    const QList<QVScreenBox> boxes = ScreenSpace::screenBoxes();
    return boxes.isEmpty() ? QRectF() : boxes.first().frame;
}

QString stamp()
{
    return QString::asprintf("%.4f", BordoBench::mediaTime());
}
} // namespace

void install(const UserDefaults& defaults, std::function<void(const QString&)> onPointer, std::function<void()> onClick)
{
    Callbacks& c = callbacks();
    if (c.installed)
        return;
    // Set ahead of the checks below: an install that makes no bus connection still counts as done,
    // and a later call cannot replace the callbacks.
    c.installed = true;
    c.defaults = &defaults;
    c.onPointer = std::move(onPointer);
    c.onClick = std::move(onClick);
    if (!diagnosticsOn() || qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qv::log(QStringLiteral("BORDOMISURA: bus di sessione non raggiungibile — niente sonde"));
        return;
    }
    // Owned by the application object, so it stays connected after install returns.
    auto* receiver = new BordoProbeReceiver(QCoreApplication::instance());
    // The empty service and path in the connections match any sender and object; interface, member
    // and signature do the selecting.
    const QString interface = QString::fromLatin1(BordoBench::probeInterface);
    // The payloads are strings; a signal carrying anything else is not one of these.
    bus.connect({}, {}, interface, QStringLiteral("puntatore"), QStringLiteral("s"), receiver, SLOT(pointer(QString)));
    bus.connect({}, {}, interface, QStringLiteral("fase"), QStringLiteral("s"), receiver, SLOT(phase(QString)));
    bus.connect({}, {}, interface, QStringLiteral("clic"), receiver, SLOT(click()));
}

bool installed()
{
    return callbacks().installed;
}

void pointer(const QString& payload)
{
    if (!diagnosticsOn())
        return;
    const std::optional<QPointF> point = BordoBench::pointerTarget(payload, referenceFrame());
    // Set before the callback, which may read it. A payload that names no point clears the
    // simulated pointer.
    BordoBench::simulatedPointer() = point;
    qv::log(BordoBench::pointerLine(BordoBench::mediaTime(), payload, point));
    if (callbacks().onPointer)
        callbacks().onPointer(payload);
}

void phase(const QString& name)
{
    if (diagnosticsOn())
        qv::log(QStringLiteral("BORDOMISURA t=%1 fase %2").arg(stamp(), name));
}

void click()
{
    if (!diagnosticsOn())
        return;
    qv::log(QStringLiteral("BORDOMISURA t=%1 clic sulla card").arg(stamp()));
    if (callbacks().onClick)
        callbacks().onClick();
}

} // namespace BordoProbeObservers
