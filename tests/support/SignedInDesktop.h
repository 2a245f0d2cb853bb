#pragma once

#include "core/SettingsKeys.h"
#include "support/BackendProcess.h"
#include "support/ProgramOnDisplay.h"
#include "support/PulseServer.h"
#include "support/XvfbSession.h"

#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// One of the user's own settings: a declared key and a value of its type, written in the store given when asked.
class UserSetting final {
public:
    template <typename T, typename V>
    UserSetting(const Setting<T>& key, V value) // NOLINT(google-explicit-constructor): written as { key, value }
        : m_write([key, value = std::move(value)](UserDefaults& defaults) { writeSetting(defaults, key, value); })
    {
    }
    void write(UserDefaults& defaults) const { m_write(defaults); }

private:
    std::function<void(UserDefaults&)> m_write;
};

// A signed-in user's desktop for the tests that run the real program: a private display (Xvfb and a window manager,
// openbox unless asked), a private sound server when asked, the real backend with a new account whose session is kept
// where the program reads it, the user's marks, and the program started on all of it. start() and launch() answer
// false with error() naming what failed; the program stops before its peers when the desktop goes.
class SignedInDesktop final {
public:
    // How far the user has come before the program starts.
    enum class User {
        newcomer, // the onboarding still ahead
        pastOnboarding, // past the onboarding and the notices, with no speech model
        returning, // past them with a speech model in place
    };
    struct Options {
        // The account signed up and signed in at the start; empty: nobody signed in.
        QString email;
        // The real backend, which the program talks to; false: none, and the program's backend bases stay unset.
        bool backend = true;
        User user = User::returning;
        // The user's own settings (the interface language, a shortcut …), written after the user's marks.
        std::vector<UserSetting> settings;
        QSize screen { 1024, 768 };
        WindowManager windowManager = WindowManager::openbox;
        // A display already there (a compositor's Xwayland): no Xvfb is started and session() is not used.
        QString display;
        // A private sound server: the program's microphone and speakers.
        bool sound = false;
        // A tray host on the display, for the program's status icon.
        bool tray = false;
        // The stand-in speech server on the program's PATH, answering this body (speechSaying: a transcript).
        std::optional<QString> speechReply;
        // Options of the backend's command line.
        QStringList backendArguments;
        // Tools the test itself needs besides those of the peers asked for.
        QStringList programs;
    };
    // The line the program logs once its launch has run every step.
    static const QString launchedLine;
    // The speech server's answer that hears these words.
    [[nodiscard]] static QString speechSaying(const QString& words);

    explicit SignedInDesktop(Options options);
    ~SignedInDesktop();
    SignedInDesktop(const SignedInDesktop&) = delete;
    SignedInDesktop& operator=(const SignedInDesktop&) = delete;

    // Every peer asked for running, the account signed in and the user's marks written.
    [[nodiscard]] bool start();
    // A new account on the backend signed in (the program launched next starts with it).
    [[nodiscard]] bool signIn(const QString& email);
    // The program's environment: the display, the backend, the sound server and the stand-in speech server.
    [[nodiscard]] QProcessEnvironment environment() const;
    // The program started with that environment (a program launched before is stopped first) and, unless
    // readyLine is empty, awaited until it logs that line.
    [[nodiscard]] bool launch(const QProcessEnvironment& environment, const QString& readyLine = launchedLine);
    [[nodiscard]] bool launch() { return launch(environment()); }

    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] QString displayName() const;
    XvfbSession& session() { return *m_session; }
    [[nodiscard]] const XvfbSession& session() const { return *m_session; }
    TrayHost& tray() { return *m_tray; }
    PulseServer& pulse() { return *m_pulse; }
    [[nodiscard]] const PulseServer& pulse() const { return *m_pulse; }
    BackendProcess& backend() { return m_backend; }
    [[nodiscard]] const BackendProcess& backend() const { return m_backend; }
    // The program launch() started.
    RunningProgram& program() { return *m_program; }

private:
    [[nodiscard]] bool fail(const QString& error);

    Options m_options;
    QString m_error;
    // Declared in start order: the program goes first, the display last.
    std::unique_ptr<XvfbSession> m_session;
    std::unique_ptr<TrayHost> m_tray;
    std::unique_ptr<PulseServer> m_pulse;
    BackendProcess m_backend;
    std::unique_ptr<RunningProgram> m_program;
};
