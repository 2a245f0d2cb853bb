/*
 * Keeps one key pair per id in a public map and refuses a pair that another id or `taken` already
 * holds, while press and release emit the signals directly, without looking at the map.
 */
#pragma once

#include "platform/GlobalHotKeys.h"

#include <QMap>
#include <QPair>
#include <QSet>

// Shortcuts registered in memory; `taken` holds the (key code, modifiers) pairs another client owns.
class FakeGlobalHotKeys final : public GlobalHotKeys {
public:
    bool isAvailable() const override { return true; }
    QString unavailableReason() const override { return {}; }
    RegisterResult registerHotKey(quint32 id, quint32 keyCode, quint32 modifiers) override
    {
        // The id's old pair goes first, so asking again for the same pair doesn't conflict with
        // itself. After a conflict the id holds nothing.
        registered.remove(id);
        if (taken.contains({ keyCode, modifiers }) || registered.values().contains({ keyCode, modifiers }))
            return RegisterResult::conflict;
        registered.insert(id, { keyCode, modifiers });
        return RegisterResult::registered;
    }
    void unregisterHotKey(quint32 id) override { registered.remove(id); }
    void press(quint32 id) { Q_EMIT pressed(id); }
    void release(quint32 id) { Q_EMIT released(id); }

    QMap<quint32, QPair<quint32, quint32>> registered;
    QSet<QPair<quint32, quint32>> taken;
};
