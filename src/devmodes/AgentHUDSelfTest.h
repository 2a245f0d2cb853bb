#pragma once

#include "agent/bridge/AgentEvent.h"

#include <QMap>
#include <QString>

#include <memory>
#include <optional>

class AgentSessionStore;
class GlobalHotKeys;
class KeyTap;
class Scheduler;
class UserDefaults;

// The agent card end to end without a terminal, an agent or the bridge's socket: canned hook messages
// go through the hook parser and the session store, the card controller turns them into cards on a
// fresh overlay, buttons are pressed and answers spoken, and time moves through the dates handed to
// the controller's refresh. Each named check logs one verdict line; the process ends with status 0
// when every check passed, else 1.
namespace AgentHUDSelfTest {

// The envelope a hook would send for the payload and environment (entries sorted, so the same
// environment always gives the same text).
QByteArray hookEnvelope(const QString& payload, const QMap<QString, QString>& environment);
// The event of that envelope through the bridge's decoder and the hook parser; none when either fails.
std::optional<AgentEvent> hookEvent(const QString& payload, const QMap<QString, QString>& environment);

// Runs on the main thread inside the running event loop, the card's shortcut on the given global shortcuts, its
// overlay following the settings in defaults and its card timed by the scheduler; never comes back.
void run(AgentSessionStore& store, std::shared_ptr<GlobalHotKeys> hotKeys, std::shared_ptr<KeyTap> keyTap,
    UserDefaults& defaults, Scheduler& scheduler);

} // namespace AgentHUDSelfTest
