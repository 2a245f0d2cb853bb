#pragma once

#include <QObject>
#include <QString>

#include <memory>

// System-wide shortcuts: a key with modifiers that reaches the program whatever window has the focus.
// Presses and releases are signalled on the main thread, in order, with the identifier given at registration.
class GlobalHotKeys : public QObject {
    Q_OBJECT
public:
    enum class RegisterResult {
        registered,
        conflict, // another client holds that shortcut, or another id of this program does
        unknownKey, // the key code has no counterpart here
        unavailable,
    };

    [[nodiscard]] virtual bool isAvailable() const = 0;
    [[nodiscard]] virtual QString unavailableReason() const = 0;
    // Replaces any shortcut registered before under the same id. Key code and modifiers are the
    // stored forms (macOS virtual key code, Carbon mask).
    virtual RegisterResult registerHotKey(quint32 id, quint32 macKeyCode, quint32 carbonModifiers) = 0;
    virtual void unregisterHotKey(quint32 id) = 0;
    // True where the desktop delivers the shortcut (the portal): its presses are already told from bounces.
    [[nodiscard]] virtual bool desktopTellsBounces() const { return false; }

    static std::shared_ptr<GlobalHotKeys> makeNull();

Q_SIGNALS:
    void pressed(quint32 id);
    void released(quint32 id);
};
