#include "app/wiring/OnboardingWindowRouting.h"

#include "account/AuthClient.h"
#include "account/AuthSession.h"
#include "account/AuthTokenStore.h"
#include "app/shell/AccessibilityPermission.h"
#include "app/shell/AppDelegate.h"
#include "app/wiring/OnboardingHomeHooks.h"
#include "app/wiring/ProgramSettingsDesktop.h"
#include "app/wiring/RecorderListeningLevel.h"
#include "app/shell/ShortcutsSheetDialog.h"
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
#include "platform/AudioDeviceList.h"
#include "platform/DispatchQueue.h"
#include "platform/Facility.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "settings/KitSettingsNotices.h"
#include "settings/MicPickerPopover.h"

#include <QCoreApplication>

// What the onboarding asks of the program, answered by the delegate, the account and the desktop.
class AppOnboardingHost final : public OnboardingHost {
public:
    AppOnboardingHost(AuthSession& session, std::shared_ptr<const NotchedScreen> screens,
        std::shared_ptr<AudioCapture> capture, std::shared_ptr<DictationKeyClaims> keyClaims)
        : m_session(session)
        , m_screens(std::move(screens))
        , m_capture(capture ? std::move(capture) : AudioCapture::makeNull())
        , m_keyClaims(std::move(keyClaims))
    {
        QObject::connect(&session, &AuthSession::userChanged, this, &OnboardingHost::signedInChanged);
        QObject::connect(&session, &AuthSession::errorMessageChanged, this, &OnboardingHost::signedInChanged);
        QObject::connect(&session, &AuthSession::keyringNoticeChanged, this, &OnboardingHost::signedInChanged);
    }

    QPointer<AppDelegate> delegate;
    OnboardingHomeHooks* hooks = nullptr;

    bool signedIn() const override { return m_session.user().has_value(); }
    std::optional<QString> signInProblem() const override { return m_session.errorMessage(); }
    std::optional<QString> keyringNotice() const override { return m_session.keyringNotice(); }
    void openSignIn() override
    {
        // Through the delegate, so that the browser's return link is accepted.
        if (delegate)
            delegate->openSignIn();
    }
    void saveSurveyProfile(const QString& name, const QString& profession) override
    {
        auto sendProfession = [profession] {
            if (profession.isEmpty())
                return;
            static DispatchQueue queue(QStringLiteral("quenvale.onboarding.profile"));
            queue.async([profession] {
                if (const auto token = authToken())
                    (void)AuthClient::updateProfile(AuthClient::baseURL(), std::nullopt, profession, *token);
            });
        };
        if (name.isEmpty()) {
            sendProfession();
            return;
        }
        m_session.saveName(name, sendProfession);
    }
    bool hasDelegate() const override { return delegate && hooks; }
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
    bool homeActivated() const override { return delegate && delegate->services().home->onboardingHomeActivated(); }
    void activateHome(const QString& choice) override
    {
        if (!delegate)
            return;
        const auto& home = delegate->services().home;
        home->setOnboardingHomeActivated(true);
        home->activateOnboardingHome(choice == QLatin1String("notch"));
        qv::log(QStringLiteral("onboarding: casa scelta \"%1\" attivata").arg(choice));
    }
    bool hasNotchedScreen() const override { return notchHomeExists(*m_screens); }

    Permission accessibility() override { return accessibilityPermission(); }
    Permission microphone() override { return microphonePermission(*m_capture); }
    void requestAccessibility() override
    {
        const auto enabled = switchAccessibilityBus(true);
        qv::log(QStringLiteral("onboarding: bus di accessibilità %1")
                    .arg(enabled.value_or(false) ? QStringLiteral("acceso") : QStringLiteral("non disponibile")));
    }
    std::shared_ptr<AudioCapture> microphoneCapture() const override { return m_capture; }
    std::shared_ptr<DictationKeyClaims> dictationKeyClaims() const override { return m_keyClaims; }
    void openShortcutsEditor(QWidget* window, std::function<void()> closed) override
    {
        // Queued, as the sheet is still recording when it tells.
        const auto reinstall = [to = delegate] {
            if (to)
                QMetaObject::invokeMethod(to, &AppDelegate::reinstallHotKey, Qt::QueuedConnection);
        };
        ShortcutsSheetDialog::open(window, reinstall, std::move(closed));
    }
    QWidget* makeMicrophonePicker(std::function<void(const QString& name)> picked) override
    {
        return new MicPickerPopover(Facility<AudioDeviceList>::get(),
            delegate ? std::make_shared<ProgramSettingsDesktop>(delegate->services().desktop) : nullptr,
            std::make_shared<KitSettingsNotices>(), std::move(picked));
    }

private:
    AuthSession& m_session;
    std::shared_ptr<const NotchedScreen> m_screens;
    std::shared_ptr<AudioCapture> m_capture;
    std::shared_ptr<DictationKeyClaims> m_keyClaims;
};

OnboardingWindowRouting::OnboardingWindowRouting(AuthSession& session, std::shared_ptr<const NotchedScreen> screens,
    std::shared_ptr<AudioCapture> capture, std::shared_ptr<DictationKeyClaims> keyClaims,
    std::shared_ptr<WindowControllers> others)
    : ForwardingWindowControllers(std::move(others))
    , m_screens(screens ? std::move(screens) : std::make_shared<NullNotchedScreen>())
    , m_keyClaims(keyClaims ? std::move(keyClaims) : std::make_shared<DictationKeyClaims>())
    , m_host(std::make_shared<AppOnboardingHost>(session, m_screens, std::move(capture), m_keyClaims))
{
    // Heard only for its end until the delegate connects (the launch's first step): the rest runs the
    // delegate's services.
    adoptController();
}

void OnboardingWindowRouting::adoptController()
{
    m_controller = std::make_unique<OnboardingWindowController>(m_host);
    QObject::connect(m_controller.get(), &OnboardingWindowController::finished, m_controller.get(), [this] {
        if (m_finished)
            m_finished();
    });
}

OnboardingWindowRouting::~OnboardingWindowRouting() = default;

OnboardingHost& OnboardingWindowRouting::host() const
{
    return *m_host;
}

void OnboardingWindowRouting::connectDelegate(AppDelegate& delegate)
{
    m_delegate = &delegate;
    m_host->delegate = &delegate;
    QPointer<AppDelegate> weak(&delegate);
    m_hooks = std::make_unique<OnboardingHomeHooks>(delegate.services().home,
        std::make_shared<RecorderListeningLevel>(delegate), std::make_shared<SettingsHomeChoice>(m_screens));
    SlotAudit::check(m_hooks->slotInventory());
    m_host->hooks = m_hooks.get();
    adoptController();
    OnboardingWindowController* controller = m_controller.get();
    QObject::connect(controller, &OnboardingWindowController::firstShowOfProcess, controller, [weak] {
        OnboardingModels::applyOnboardingModelDefaults(UserDefaults::standard());
        static BackgroundModelDownloads* downloads = nullptr;
        if (!downloads)
            downloads = new BackgroundModelDownloads(
                modelsDirectory(),
                [weak] {
                    if (!weak)
                        return;
                    auto engines = weak->services().engines;
                    weak->pipelineQueue().async([engines] {
                        engines->stopSpeechServer();
                        engines->startSpeechServer();
                    });
                },
                {}, qApp);
        downloads->start(UserDefaults::standard());
    });
    QObject::connect(controller, &OnboardingWindowController::audiosSyncIntroDue, controller, [weak] {
        if (weak)
            weak->services().audios->showAudiosSyncIntro();
    });
    SlotAudit::check(controller->slotInventory());
    ForwardingWindowControllers::connectDelegate(delegate);
}

void OnboardingWindowRouting::showOnboarding(std::function<void()> completion)
{
    m_finished = std::move(completion);
    m_controller->show(true);
}

void OnboardingWindowRouting::replayOnboarding(std::function<void()> completion)
{
    m_finished = std::move(completion);
    m_controller->dropWindow();
    m_controller->show();
}

void OnboardingWindowRouting::showSignInOnly(std::function<void()> completion)
{
    m_controller->showSignInOnly(std::move(completion));
}

void OnboardingWindowRouting::continueOnboardingAfterSignIn(std::function<void()> completion)
{
    // The window on screen carries on by itself: the full onboarding moves past its sign-up step, and
    // the sign-in-only one ends and asks again once it is gone.
    if (m_controller->isVisible()) {
        qv::log(QStringLiteral("onboarding: accesso completato con la finestra a schermo, prosegue lì"));
        return;
    }
    m_controller->continueAfterSignIn(std::move(completion));
}

bool OnboardingWindowRouting::isOnboardingVisible() const
{
    return m_controller->isVisible();
}
