/*
 * Runs the onboarding window and answers what it asks of the program. AppOnboardingHost takes its
 * answers from the account session, the desktop and the home, and passes program-wide wishes on as
 * signals of WindowRequests; OnboardingWindowRouting holds that host, the home hooks and the
 * window controller. The home comes late: until reachHome is called, the host's home and hooks are
 * null and its home calls do nothing. reachHome fills them in and replaces the controller with a
 * new one.
 */
#include "app/wiring/OnboardingWindowRouting.h"

#include "account/AuthClient.h"
#include "account/AuthSession.h"
#include "account/AuthTokenStore.h"
#include "app/shell/AccessibilityPermission.h"
#include "app/shell/DesktopIntegration.h"
#include "app/shell/HomeControl.h"
#include "app/shell/ShortcutsSheetDialog.h"
#include "app/shell/WindowRequests.h"
#include "app/wiring/OnboardingHomeHooks.h"
#include "app/wiring/ProgramSettingsDesktop.h"
#include "core/AppFolders.h"
#include "core/Localization.h"
#include "core/NotchedScreen.h"
#include "core/Settings.h"
#include "dictation/DictationKeyClaims.h"
#include "onboarding/MicrophonePermission.h"
#include "onboarding/OnboardingHost.h"
#include "onboarding/OnboardingModels.h"
#include "onboarding/OnboardingWindowController.h"
#include "onboarding/TestMicrophone.h"
#include "overlay/SettingsHomeChoice.h"
#include "platform/AudioCapture.h"
#include "platform/DesktopFacilities.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "settings/KitSettingsNotices.h"
#include "settings/MicPickerPopover.h"

#include <QCoreApplication>

// What the onboarding asks of the program, answered by the account, the desktop, the home once the start reached it,
// and the program through its window requests.
class AppOnboardingHost final : public OnboardingHost {
public:
    // A desktop without a capture gets the Null one, because microphone() dereferences m_capture
    // unchecked; the device list and the input monitor are kept as given.
    AppOnboardingHost(UserDefaults& defaults, AuthSession& session, std::shared_ptr<const NotchedScreen> screens,
        const DesktopFacilities& facilities, std::shared_ptr<DictationKeyClaims> keyClaims,
        std::shared_ptr<DesktopIntegration> desktop, std::shared_ptr<WindowRequests> requests)
        : OnboardingHost(defaults, Scheduler::main())
        , m_session(session)
        , m_screens(std::move(screens))
        , m_capture(facilities.audioCapture ? facilities.audioCapture : AudioCapture::makeNull())
        , m_devices(facilities.audioDevices)
        , m_input(facilities.input)
        , m_keyClaims(std::move(keyClaims))
        , m_desktop(std::move(desktop))
        , m_requests(std::move(requests))
    {
        // signedIn(), signInProblem() and keyringNotice() read the session directly, so a change
        // in any of the three is announced through the same signedInChanged.
        QObject::connect(&session, &AuthSession::userChanged, this, &OnboardingHost::signedInChanged);
        QObject::connect(&session, &AuthSession::errorMessageChanged, this, &OnboardingHost::signedInChanged);
        QObject::connect(&session, &AuthSession::keyringNoticeChanged, this, &OnboardingHost::signedInChanged);
    }

    // The program's home and the hooks over it, once the start reached them.
    std::shared_ptr<HomeControl> home;
    // Not owned: the routing's m_hooks keeps the object, and null means the home has not been
    // reached.
    OnboardingHomeHooks* hooks = nullptr;

    // The chain the routing starts at the window's first show.
    BackgroundModelDownloads* modelDownloads() const override { return BackgroundModelDownloads::current(); }

    bool signedIn() const override { return m_session.user().has_value(); }
    std::optional<QString> signInProblem() const override { return m_session.errorMessage(); }
    std::optional<QString> keyringNotice() const override { return m_session.keyringNotice(); }
    void openSignIn() override
    {
        // Through the program, so that the browser's return link is accepted.
        Q_EMIT m_requests->signInWanted();
    }
    void saveSurveyProfile(const QString& name, const QString& profession) override
    {
        auto sendProfession = [profession] {
            if (profession.isEmpty())
                return;
            // One queue for the process, made at the first profession sent; the request runs there
            // and leaves the caller free.
            static DispatchQueue queue(QStringLiteral("quenvale.onboarding.profile"));
            queue.async([profession] {
                // The token is read when the job runs, not when it is queued; without one nothing
                // is sent.
                if (const auto token = authToken())
                    (void)AuthClient::updateProfile(AuthClient::baseURL(), std::nullopt, profession, *token);
            });
        };
        // With a name, the profession is handed to saveName as its follow-up; without one there is
        // no name to save and it goes directly.
        if (name.isEmpty()) {
            sendProfession();
            return;
        }
        m_session.saveName(name, sendProfession);
    }
    // Both are set together in reachHome; the calls below still test what they use, as they may
    // come earlier.
    bool hasDelegate() const override { return home && hooks; }
    void showGreeting(const QString& firstName) override
    {
        if (hooks)
            hooks->showOnboardingGreeting(firstName, [] {});
    }
    void showHomeText(const QString& text, bool done) override
    {
        if (hooks)
            hooks->showOnboardingHomeText(text, done);
    }
    void resetHome() override
    {
        if (hooks)
            hooks->resetOnboardingHome();
    }
    void resetHomeForMicTest() override
    {
        if (hooks)
            hooks->resetOnboardingHomeForMicTest();
    }
    void showKeyUpdated() override
    {
        if (hooks)
            hooks->showOnboardingKeyUpdated();
    }
    void setHomeListening(bool listening, bool writing, std::function<float()> level) override
    {
        if (hooks)
            hooks->setOnboardingHomeListening(listening, writing, std::move(level));
    }
    void setOnboardingFlag(const std::optional<QString>& flag) override
    {
        if (hooks)
            hooks->onboardingFlag = flag;
    }
    bool homeActivated() const override { return home && home->onboardingHomeActivated(); }
    void activateHome(const QString& choice) override
    {
        if (!home)
            return;
        // The flag goes first, so the home already counts as activated when it is brought up;
        // homeActivated() and the hooks read it back.
        home->setOnboardingHomeActivated(true);
        // Only the exact word "notch" picks the wings; any other choice brings up the bar.
        home->activateOnboardingHome(choice == QLatin1String("notch"));
        qv::log(QStringLiteral("onboarding: casa scelta \"%1\" attivata").arg(choice));
    }
    bool hasNotchedScreen() const override { return notchHomeExists(*m_screens); }

    Permission accessibility() override { return accessibilityPermission(); }
    // Asked of m_capture, the same capture the microphone test gets from microphoneCapture().
    Permission microphone() override { return microphonePermission(*m_capture); }
    void requestAccessibility() override
    {
        // An empty result is logged like a refusal, as not available.
        const auto enabled = switchAccessibilityBus(true);
        qv::log(QStringLiteral("onboarding: bus di accessibilità %1")
                    .arg(enabled.value_or(false) ? QStringLiteral("acceso") : QStringLiteral("non disponibile")));
    }
    std::shared_ptr<AudioCapture> microphoneCapture() const override { return m_capture; }
    std::shared_ptr<DictationKeyClaims> dictationKeyClaims() const override { return m_keyClaims; }
    void openShortcutsEditor(QWidget* window, std::function<void()> closed) override
    {
        // The program reinstalls the shortcut once the sheet, still recording when it tells, has stopped.
        const auto reinstall = [requests = m_requests] { Q_EMIT requests->hotKeyChanged(); };
        // The reinstall callback holds the requests by shared pointer, so a sheet that outlives
        // this host can still report the change.
        ShortcutsSheetDialog::open(window, defaults(), scheduler(), m_input, reinstall, std::move(closed));
    }
    QWidget* makeMicrophonePicker(std::function<void(const QString& name)> picked) override
    {
        return new MicPickerPopover(m_devices, std::make_shared<ProgramSettingsDesktop>(m_desktop),
            std::make_shared<KitSettingsNotices>(), std::move(picked));
    }

private:
    // The session is borrowed and must outlive this host.
    AuthSession& m_session;
    std::shared_ptr<const NotchedScreen> m_screens;
    std::shared_ptr<AudioCapture> m_capture;
    std::shared_ptr<AudioDeviceList> m_devices;
    std::shared_ptr<InputMonitor> m_input;
    std::shared_ptr<DictationKeyClaims> m_keyClaims;
    std::shared_ptr<DesktopIntegration> m_desktop;
    std::shared_ptr<WindowRequests> m_requests;
};

// Members are built in declaration order, screens and key claims before the host, so the host gets
// the filled-in pointers rather than null ones. The base takes a copy of requests first and the
// host the moved original.
OnboardingWindowRouting::OnboardingWindowRouting(UserDefaults& defaults, std::shared_ptr<WindowRequests> requests,
    AuthSession& session, std::shared_ptr<const NotchedScreen> screens, const DesktopFacilities& facilities,
    std::shared_ptr<DictationKeyClaims> keyClaims, std::shared_ptr<DesktopIntegration> desktop,
    std::shared_ptr<WindowControllers> others)
    : ForwardingWindowControllers(requests, std::move(others))
    , m_screens(screens ? std::move(screens) : std::make_shared<NullNotchedScreen>())
    , m_keyClaims(keyClaims ? std::move(keyClaims) : std::make_shared<DictationKeyClaims>())
    , m_host(std::make_shared<AppOnboardingHost>(
          defaults, session, m_screens, facilities, m_keyClaims, std::move(desktop), std::move(requests)))
{
    adoptController();
}

void OnboardingWindowRouting::adoptController()
{
    // Reached a second time from reachHome: the new controller is built before the old one goes,
    // and the connections that have the old one as sender end with it.
    m_controller = std::make_unique<OnboardingWindowController>(m_host);
    OnboardingWindowController* controller = m_controller.get();
    // The completion is looked up when the end comes, so this one connection serves whatever the
    // last full show stored.
    QObject::connect(controller, &OnboardingWindowController::finished, controller, [this] {
        if (m_finished)
            m_finished();
    });
    // The models the first show starts downloading in the background: the speech server starts over them.
    QObject::connect(controller, &OnboardingWindowController::firstShowOfProcess, controller,
        [requests = requests(), &defaults = m_host->defaults()] {
            // The model defaults are applied before start() is given the same settings store.
            OnboardingModels::applyOnboardingModelDefaults(defaults);
            // A single downloader for the process, owned by qApp: a later controller's signal
            // reuses it.
            static BackgroundModelDownloads* downloads = nullptr;
            if (!downloads)
                downloads = new BackgroundModelDownloads(
                    modelsDirectory(defaults), [requests] { Q_EMIT requests->speechModelsDownloaded(); },
                    Scheduler::main(), {}, qApp);
            downloads->start(defaults);
        });
    QObject::connect(controller, &OnboardingWindowController::audiosSyncIntroDue, requests().get(),
        &WindowRequests::audiosSyncIntroDue);
}

OnboardingWindowRouting::~OnboardingWindowRouting() = default;

OnboardingHost& OnboardingWindowRouting::host() const
{
    return *m_host;
}

void OnboardingWindowRouting::reachHome(std::shared_ptr<HomeControl> home, std::shared_ptr<ListeningLevel> level)
{
    // The home is copied here because the host takes the original below.
    m_hooks = std::make_unique<OnboardingHomeHooks>(
        home, std::move(level), std::make_shared<SettingsHomeChoice>(m_host->defaults(), m_screens));
    SlotAudit::check(m_hooks->slotInventory());
    m_host->home = std::move(home);
    m_host->hooks = m_hooks.get();
    // A controller made now asks the host with the home.
    adoptController();
    SlotAudit::check(m_controller->slotInventory());
}

void OnboardingWindowRouting::showOnboarding(std::function<void()> completion)
{
    m_finished = std::move(completion);
    m_controller->show(true);
}

void OnboardingWindowRouting::replayOnboarding(std::function<void()> completion)
{
    m_finished = std::move(completion);
    // Dropped before showing; the other order would take away the window just shown.
    m_controller->dropWindow();
    m_controller->show();
}

void OnboardingWindowRouting::showSignInOnly(std::function<void()> completion)
{
    // This completion goes to the controller and leaves m_finished as it was.
    m_controller->showSignInOnly(std::move(completion));
}

void OnboardingWindowRouting::continueOnboardingAfterSignIn(std::function<void()> completion)
{
    // The window on screen carries on by itself: the full onboarding moves past its sign-up step, and
    // the sign-in-only one ends and asks again once it is gone.
    if (m_controller->isVisible()) {
        // The completion passed in is neither stored nor run on this path.
        qv::log(QStringLiteral("onboarding: accesso completato con la finestra a schermo, prosegue lì"));
        return;
    }
    m_controller->continueAfterSignIn(std::move(completion));
}

bool OnboardingWindowRouting::isOnboardingVisible() const
{
    return m_controller->isVisible();
}
