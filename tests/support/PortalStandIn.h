#pragma once

#include <QDBusConnection>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QThread>

#include <memory>
#include <mutex>
#include <vector>

// A desktop portal of the test's own on a private session bus (never the user's): org.freedesktop.portal.Desktop
// at /org/freedesktop/portal/desktop with RemoteDesktop and GlobalShortcuts as the published interface has them
// (requests answered by a Response signal on their request object, session objects, restore tokens for one
// start each). The desktop's window is the test's answer: startResponse. Answers from a thread of its own, so a
// client may call it blocking from the test's thread.
class PortalStandIn final {
public:
    explicit PortalStandIn(const QString& busAddress);
    ~PortalStandIn();
    PortalStandIn(const PortalStandIn&) = delete;
    PortalStandIn& operator=(const PortalStandIn&) = delete;

    [[nodiscard]] bool isRunning() const;
    [[nodiscard]] QString error() const { return m_error; }

    // What the user answers when the desktop asks to allow typing: 0 allowed, 1 cancelled, 2 failed.
    void setStartResponse(uint response);
    // The keys received, as the text they make (Return "\n", Tab "\t", Shift as "⇧" before what it held).
    [[nodiscard]] QString typed() const;
    [[nodiscard]] int keyEvents() const;
    // How often the desktop asked the user to allow typing, and to bind shortcuts.
    [[nodiscard]] int typingAsks() const;
    [[nodiscard]] int shortcutAsks() const;
    // The shortcuts the desktop keeps for the program (across sessions, as desktops do), by id → preferred trigger.
    [[nodiscard]] QMap<QString, QString> boundShortcuts() const;
    [[nodiscard]] int openShortcutSessions() const;
    // How often a program asked which of its shortcuts the desktop keeps.
    [[nodiscard]] int shortcutLists() const;

    // The desktop tells the shortcut's press and release to every open shortcuts session.
    void activate(const QString& shortcutId);
    void deactivate(const QString& shortcutId);
    // The portal leaves the bus (its process ended).
    void leave();

    struct State;

private:
    QString m_error;
    QString m_connectionName;
    std::unique_ptr<QThread> m_thread;
    std::unique_ptr<State> m_state;
};
