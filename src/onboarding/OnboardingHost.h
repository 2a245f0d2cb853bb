#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AudioCapture;
class BackgroundModelDownloads;
class DictationKeyClaims;
class QWidget;
class Scheduler;
class UserDefaults;

// What the onboarding asks of the rest of the program: the settings store and the scheduler, the account, the
// application delegate's home hooks, the permissions and the shortcuts editor. The shell fills it; makeNull() is the
// host of the developer preview and of the screenshot mode (no account, no delegate, nothing granted).
class OnboardingHost : public QObject {
    Q_OBJECT
public:
    struct Permission {
        bool granted = false;
        // Why it is missing, in the UI language (empty when granted).
        QString reason;
    };

    ~OnboardingHost() override = default;

    // The settings the onboarding reads and writes, and the scheduler its pictures move on.
    [[nodiscard]] UserDefaults& defaults() const { return m_defaults; }
    [[nodiscard]] Scheduler& scheduler() const { return m_scheduler; }
    // The model downloads the window's notice follows; none where the program downloads nothing.
    [[nodiscard]] virtual BackgroundModelDownloads* modelDownloads() const { return nullptr; }

    // Account.
    [[nodiscard]] virtual bool signedIn() const = 0;
    // Why the last sign-in failed, in the UI language; none while none failed. A change is announced
    // with signedInChanged.
    [[nodiscard]] virtual std::optional<QString> signInProblem() const { return std::nullopt; }
    // Why the sign-in waits on the desktop's keyring, or what became of it, in the UI language; none
    // while the keyring has nothing to say. A change is announced with signedInChanged.
    [[nodiscard]] virtual std::optional<QString> keyringNotice() const { return std::nullopt; }
    virtual void openSignIn() = 0;
    // Saves the first name and the profession to the account in the background; errors are ignored.
    virtual void saveSurveyProfile(const QString& name, const QString& profession) = 0;

    // The application delegate's home; false when a developer mode hosts the view by itself.
    [[nodiscard]] virtual bool hasDelegate() const = 0;
    virtual void showGreeting(const QString& firstName) = 0;
    virtual void showHomeText(const QString& text, bool done) = 0;
    virtual void resetHome() = 0;
    virtual void resetHomeForMicTest() = 0;
    virtual void showKeyUpdated() = 0;
    virtual void setHomeListening(bool listening, bool writing, std::function<float()> level) = 0;
    virtual void setOnboardingFlag(const std::optional<QString>& flag) = 0;
    [[nodiscard]] virtual bool homeActivated() const = 0;
    // Stores nothing: switches the chosen home on for the rest of the onboarding.
    virtual void activateHome(const QString& choice) = 0;
    // A screen with a notch exists.
    [[nodiscard]] virtual bool hasNotchedScreen() const = 0;

    // Permissions: typing into other applications, and the microphone.
    [[nodiscard]] virtual Permission accessibility() = 0;
    [[nodiscard]] virtual Permission microphone() = 0;
    // Asks for typing access (turns the accessibility bus on where it can); the answer is re-read later.
    virtual void requestAccessibility() = 0;
    // The capture the microphone test records from (the default input, or the one picked under "Change
    // microphone"); the same the microphone's permission row reads in the program's host.
    [[nodiscard]] virtual std::shared_ptr<AudioCapture> microphoneCapture() const = 0;

    // Opens the shortcuts editor over the window; closed runs when it goes away.
    virtual void openShortcutsEditor(QWidget* window, std::function<void()> closed) = 0;
    // The list of microphones the settings offer, to show under "Change microphone"; picked hears the name of
    // the input chosen (it is then the one the test records from). None where the program offers no list.
    [[nodiscard]] virtual QWidget* makeMicrophonePicker(std::function<void(const QString& name)> picked)
    {
        (void)picked;
        return nullptr;
    }

    // Where the microphone test claims the program's dictation keys while it runs; none where no dictation
    // listens (the developer preview, the screenshot mode).
    [[nodiscard]] virtual std::shared_ptr<DictationKeyClaims> dictationKeyClaims() const { return nullptr; }

    // Opens a shortcuts editor over a window; closed runs when it goes away.
    using ShortcutsEditor = std::function<void(QWidget* window, std::function<void()> closed)>;
    // Without an editor "Change key" opens nothing (the screenshot mode); the preview hands the program's. Without a
    // capture the microphone test records nothing (the platform's Null capture, whose refusal the test logs). The
    // store and the scheduler outlive the host.
    [[nodiscard]] static std::shared_ptr<OnboardingHost> makeNull(UserDefaults& defaults, Scheduler& scheduler,
        ShortcutsEditor shortcutsEditor = {}, std::shared_ptr<AudioCapture> capture = nullptr);

Q_SIGNALS:
    // The signed-in account changed (a sign-in completed, or the identity changed), or a sign-in failed.
    void signedInChanged();

protected:
    // The store and the scheduler outlive the host.
    OnboardingHost(UserDefaults& defaults, Scheduler& scheduler)
        : m_defaults(defaults)
        , m_scheduler(scheduler)
    {
    }

private:
    UserDefaults& m_defaults;
    Scheduler& m_scheduler;
};
