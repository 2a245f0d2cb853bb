/*
 * Passes four keys from the desktop's key tap to the card and tells the tap whether to swallow
 * them. start() installs a callback that holds this object, so the destructor has to take it out
 * through stop(). Repeating either call does nothing.
 */
#include "overlay/AgentKeyTap.h"

#include "platform/KeyTap.h"
#include "platform/Log.h"

AgentKeyTap::AgentKeyTap(AgentCardKeys& keys, std::shared_ptr<KeyTap> tap)
    : m_keys(keys)
    , m_tap(std::move(tap))
{
    if (!m_tap) {
        qv::log(QStringLiteral("AGENT tastiera: nessun tap dei tasti dato, la scheda non riceve tasti"));
        m_tap = KeyTap::makeNull();
    }
}

AgentKeyTap::~AgentKeyTap()
{
    stop();
}

bool AgentKeyTap::isOffered(quint64 keyCode, quint64 modifierFlags, bool synthetic)
{
    if (synthetic)
        return false;
    // 36 is Return, 76 keypad Enter, 125 Down and 126 Up.
    if (keyCode != 36 && keyCode != 76 && keyCode != 125 && keyCode != 126)
        return false;
    // Shift is not in the mask: 0x20000 & 0x1C0000 is 0, so Shift+Return is still offered.
    return (modifierFlags & kBlockingModifiers) == 0;
}

bool AgentKeyTap::handleKey(quint64 keyCode, quint64 modifierFlags)
{
    if (!isOffered(keyCode, modifierFlags, false))
        return false;
    return m_keys.keyPressed(keyCode);
}

void AgentKeyTap::start()
{
    if (m_installed)
        return;
    if (!m_tap->install([this](quint16 code, quint64 flags) { return handleKey(code, flags); })) {
        qv::log(QStringLiteral("AGENT tastiera: tap non creato (Accessibilità?)"));
        return;
    }
    m_installed = true;
}

void AgentKeyTap::stop()
{
    if (!m_installed)
        return;
    m_tap->remove();
    m_installed = false;
}
