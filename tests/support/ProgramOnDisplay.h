#pragma once

#include "support/XvfbSession.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>

class BackendProcess;
class UserDefaults;
class QWidget;

// Support for the tests that run the real program on a private display and drive it as a user would.

// A new account on the backend, its token kept where the program reads it without a keyring and its
// identity in the shared defaults, so the program starts signed in. False with failure otherwise.
bool signInOnBackend(const BackendProcess& backend, const QString& email, QString* failure);

// The marks of a user past the onboarding, the welcome hints and the audios notice (no model placed).
void markPastOnboarding(UserDefaults& defaults);

// A user who has been here before: past the onboarding (which would otherwise open first, in English, over
// every other window), the welcome hints and the audios notice, with a speech model in place. False with
// failure when the model cannot be placed.
bool becomeReturningUser(QString* failure);
// The same for another home (a second device): its defaults and its folder of speech models.
bool becomeReturningUser(UserDefaults& defaults, const QString& modelsFolder, QString* failure);

// The account signInOnBackend made, signed in again in another home (a second device): a token of its
// own from the backend's login, kept in that home's support folder, and the identity in its defaults.
bool signInAgainOnBackend(const BackendProcess& backend, const QString& email, const QString& supportFolder,
    UserDefaults& defaults, QString* failure);

// The environment of a program on that display, talking to the backend when one is given.
QProcessEnvironment programEnvironment(const QString& display, const BackendProcess* backend = nullptr);

// The program started with that environment, stopped (SIGTERM, then SIGKILL) when the test ends.
struct RunningProgram {
    QProcess process;
    explicit RunningProgram(const QProcessEnvironment& environment, const QStringList& arguments = {});
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;
    void stop();
};

// A window's place and size on the display, by the X server's word.
std::optional<QRect> windowRect(const XvfbSession& session, const QString& window);

// The window's own rectangle on the display, by the X server's word (xdotool's position of a window the window
// manager has framed is off by the frame's top-left extents).
std::optional<QRect> clientRect(const QString& display, const QString& window);
// The window's outer frame on the display: its own rectangle and the decorations the window manager put around it
// (_NET_FRAME_EXTENTS); the rectangle alone while it has none.
std::optional<QRect> windowFrame(const QString& display, const QString& window);

// Whether the window manager says the window is the active one (it takes the keys typed next).
bool isActiveWindow(const XvfbSession& session, const QString& window);

// The first visible window that xdotool's search finds and whose rectangle passes the test.
std::optional<std::pair<QString, QRect>> findWindow(
    const XvfbSession& session, const QStringList& search, const std::function<bool(const QRect&)>& accept);
// The search arguments for the program's own windows.
extern const QStringList programWindows;

// A left click at a point of a window (window coordinates).
bool clickIn(const XvfbSession& session, const QString& window, QPoint point);

// A tray host (trayer) along the top right of the display, for the program's status icon; stopped
// with the object. start() waits until its panel is on the display.
class TrayHost final {
public:
    explicit TrayHost(const XvfbSession& session);
    ~TrayHost();
    TrayHost(const TrayHost&) = delete;
    TrayHost& operator=(const TrayHost&) = delete;
    [[nodiscard]] bool start();
    // A click on the program's icon in the panel (its menu opens); false with error() when the icon is not there.
    [[nodiscard]] bool clickIcon();
    // The icon's menu opened and its entry at that position (1 = the first) chosen with the keyboard.
    [[nodiscard]] bool chooseFromMenu(int position);
    // The same counted from the bottom (1 = the last entry): entries that come and go above stay out of it.
    [[nodiscard]] bool chooseFromMenuBottom(int position);
    // Where the menu was on the display when it last opened.
    [[nodiscard]] std::optional<QRect> menuRect() const { return m_menuRect; }
    [[nodiscard]] QString error() const { return m_error; }

private:
    [[nodiscard]] bool choose(const QString& key, int presses);

    const XvfbSession& m_session;
    bool startOnce();
    QProcess m_process;
    QString m_error;
    std::optional<QRect> m_menuRect;
};

// Where a control lies in the program's window: the same view, laid out in the test's process at the
// window's size (same fonts, same layout code), tells it.
QPoint centreIn(QWidget* root, QWidget* control);
