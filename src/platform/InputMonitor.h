#pragma once

#include <QObject>
#include <QString>

#include <memory>

// Global monitors of modifier changes, key downs and mouse downs, whatever window has the focus.
// Modifier flags use the NSEvent bits of KeyTable (flagShift, flagControl, flagOption, flagCommand,
// flagCapsLock). `synthetic` is true only for events the program posted itself while typing; keys
// pressed by other clients (accessibility tools, xdotool) count as the user's.
// Signals arrive on the main thread.
class InputMonitor : public QObject {
    Q_OBJECT
public:
    [[nodiscard]] virtual bool isAvailable() const = 0;
    [[nodiscard]] virtual QString unavailableReason() const = 0;
    // True when the monitors are running (idempotent).
    virtual bool start() = 0;
    virtual void stop() = 0;

    static std::shared_ptr<InputMonitor> makeNull();

Q_SIGNALS:
    void modifiersChanged(quint64 flags, bool synthetic);
    // macKeyCode is -1 for keys the key table does not know.
    void keyDown(int macKeyCode, quint64 flags, bool isRepeat, bool synthetic);
    void mouseDown(int button);
};
