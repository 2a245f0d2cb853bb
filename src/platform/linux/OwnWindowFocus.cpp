/*
 * Turns Qt's application state into a flag that can be polled between keys, and turns a positive
 * reading into the typing's stop reason and error text.
 */
#include "platform/linux/OwnWindowFocus.h"

#include <QGuiApplication>

#include <atomic>
#include <memory>

namespace OwnWindowFocus {

std::function<bool()> follow()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // Windows drawn on no display (the offscreen platform's) never hold a display's keyboard focus.
    if (!app || QGuiApplication::platformName() == QLatin1String("offscreen"))
        return {};
    // Shared by the signal's lambda and the returned reading, so neither depends on the other's
    // lifetime; seeded here because the signal reports only later changes.
    auto active = std::make_shared<std::atomic<bool>>(QGuiApplication::applicationState() == Qt::ApplicationActive);
    QObject::connect(app, &QGuiApplication::applicationStateChanged, app,
        [active](Qt::ApplicationState state) { active->store(state == Qt::ApplicationActive); });
    return [active] { return active->load(); };
}

bool stopsBeforeNextKey(const SyntheticTyper::Options& options, SyntheticTyper::Result& result)
{
    // An empty reading, as follow() gives offscreen, means no stop; calling it would throw.
    if (!options.ownWindowFocused || !options.ownWindowFocused())
        return false;
    // With 0 graphemes sent the stop is noReceiver, with 3 it is focusMoved; the count itself
    // stays untouched.
    const bool first = result.graphemesSent == 0;
    result.stop = first ? SyntheticTyper::Stop::noReceiver : SyntheticTyper::Stop::focusMoved;
    result.error = first ? QStringLiteral("il focus è su una finestra di questo programma")
                         : QStringLiteral("il focus è passato a una finestra di questo programma durante la scrittura");
    return true;
}

} // namespace OwnWindowFocus
