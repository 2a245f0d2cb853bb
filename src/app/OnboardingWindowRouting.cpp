/*
 * Adds the onboarding window to the chain of window controllers and answers what that window asks
 * of the program. AppOnboardingHost turns its questions into calls on the account, the desktop,
 * the delegate and the home hooks. The routing object starts with a controller that has no hooks;
 * connectDelegate then fills in the host and builds the controller again with working ones. The
 * show calls store or pass on a completion and leave the rest to that controller.
 */
#include "app/OnboardingWindowRouting.h"

#include "account/AuthClient.h"
#include "account/AuthSession.h"
#include "account/AuthTokenStore.h"
#include "app/AppDelegate.h"
#include "app/OnboardingHomeHooks.h"
#include "core/AppFolders.h"
#include "core/Localization.h"
#include "core/Settings.h"
#include "onboarding/OnboardingHost.h"
#include "onboarding/OnboardingModels.h"
#include "onboarding/OnboardingWindowController.h"
#include "onboarding/TestMicrophone.h"
#include "overlay/notch/NotchScreens.h"
#include "platform/AudioCapture.h"
#include "platform/DispatchQueue.h"
#include "platform/Facility.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "settings/SettingsHost.h"
#include "settings/ShortcutsSheet.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDialog>
#include <QGuiApplication>
#include <QVBoxLayout>

namespace {
// The accessibility bus's switch: on when assistive technologies may read the desktop's applications.
std::optional<bool> accessibilityBusEnabled(std::optional<bool> set = std::nullopt)
{
    // Without an address the bus library would start a bus of its own; no session bus, no answer.
    if (!qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        return std::nullopt;
    // This is the shared session connection, so it is neither opened nor closed for this one
    // question.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    QDBusInterface properties(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.freedesktop.DBus.Properties"), bus);
    // The calls below block the caller, so each gets at most one second instead of the bus
    // library's much longer default. With a value to set there are two of them.
    properties.setTimeout(1000);
    if (set) {
        properties.call(QStringLiteral("Set"), QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled"),
            QVariant::fromValue(QDBusVariant(*set)));
    }
    // The state is read back even after a Set, whose own reply is ignored. The caller thus learns
    // what the bus reports, not what was asked for.
    const QDBusReply<QDBusVariant> reply
        = properties.call(QStringLiteral("Get"), QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled"));
    // No value means that nobody answered, which differs from false, a bus that answered and is
    // off. The accessibility check gives each case its own message.
    if (!reply.isValid())
        return std::nullopt;
    return reply.value().variant().toBool();
}
} // namespace

// What the onboarding asks of the program, answered by the delegate, the account and the desktop.
class AppOnboardingHost final : public OnboardingHost {
public:
    // A changed user and a changed error message both come out as signedInChanged, so a listener
    // has to read signedIn and signInProblem again to tell which it was.
    AppOnboardingHost()
    {
        QObject::connect(&AuthSession::shared(), &AuthSession::userChanged, this, &OnboardingHost::signedInChanged);
        QObject::connect(
            &AuthSession::shared(), &AuthSession::errorMessageChanged, this, &OnboardingHost::signedInChanged);
    }

    // The pointer clears itself when the delegate is destroyed, so each use tests it first.
    QPointer<AppDelegate> delegate;
    // Not owned: the routing object keeps the hooks in m_hooks and sets this pointer in
    // connectDelegate. Until then it is null and the home calls below do nothing.
    OnboardingHomeHooks* hooks = nullptr;

    bool signedIn() const override { return AuthSession::shared().user().has_value(); }
    std::optional<QString> signInProblem() const override { return AuthSession::shared().errorMessage(); }
    void openSignIn() override
    {
        // Through the delegate, so that the browser's return link is accepted.
        if (delegate)
            delegate->openSignIn();
    }
    // The name goes first and the profession follows as the callback given to saveName. With an
    // empty name the profession is sent at once, and with both empty nothing is sent.
    void saveSurveyProfile(const QString& name, const QString& profession) override
    {
        auto sendProfession = [profession] {
            if (profession.isEmpty())
                return;
            // One queue serves all calls, because it is static. The update runs there and does not
            // hold up the window.
            static DispatchQueue queue(QStringLiteral("quenvale.onboarding.profile"));
            queue.async([profession] {
                // The token is read when the job runs, not when it is queued. Without a token the
                // profession is not sent, and the result of the update is ignored.
                if (const auto token = authToken())
                    (void)AuthClient::updateProfile(AuthClient::baseURL(), std::nullopt, profession, *token);
            });
        };
        if (name.isEmpty()) {
            sendProfession();
            return;
        }
        AuthSession::shared().saveName(name, sendProfession);
    }
    // Both are needed: the delegate can vanish on its own, and the hooks exist only after
    // connectDelegate.
    bool hasDelegate() const override { return delegate && hooks; }
    void showGreeting(const QString& firstName) override
    {
        // The onboarding does not wait for the greeting's end, so the completion is empty. Texts
        // sent meanwhile are parked by the hooks.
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
        // Only stored here; the next home text that is shown picks it up. A flag set before the
        // hooks exist is dropped.
        if (hooks)
            hooks->onboardingFlag = flag;
    }
    bool homeActivated() const override { return delegate && delegate->services().home->onboardingHomeActivated(); }
    void activateHome(const QString& choice) override
    {
        if (!delegate)
            return;
        const auto& home = delegate->services().home;
        // The flag is set before the home is activated, because the hooks ignore texts and resets
        // as long as it is off.
        home->setOnboardingHomeActivated(true);
        // Only the exact word "notch" selects the notch; any other choice passes false.
        home->activateOnboardingHome(choice == QLatin1String("notch"));
        qv::log(QStringLiteral("onboarding: casa scelta \"%1\" attivata").arg(choice));
    }
    bool hasNotchedScreen() const override { return NotchScreens::hasNotchedScreen(); }

    // Granted takes two things: Qt running on its xcb platform and an accessibility bus that is
    // on. An XWayland session passes the first test, since Qt uses xcb there too. The platform is
    // tested first, so without it the bus is not asked.
    Permission accessibility() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return { false,
                translate(QStringLiteral("Serve una sessione X11: su Wayland senza XWayland Quenvale non può scrivere "
                                         "nelle altre app."),
                    QStringLiteral("An X11 session is needed: on Wayland without XWayland Quenvale cannot type into "
                                   "other apps.")) };
        const std::optional<bool> bus = accessibilityBusEnabled();
        // An unreachable bus counts as not granted, just like one that is off. The two part again
        // below, where only the bus that is off gets the hint that Allow turns it on.
        if (bus.value_or(false))
            return { true, {} };
        return { false,
            bus ? translate(QStringLiteral("Il bus di accessibilità è spento: Consenti lo accende."),
                QStringLiteral("The accessibility bus is off: Allow turns it on."))
                : translate(QStringLiteral("Nessun bus di accessibilità raggiungibile nella sessione."),
                    QStringLiteral("No accessibility bus can be reached in this session.")) };
    }
    // Asking for this permission really opens a capture stream, because a microphone can be listed
    // and still fail to open. The reason then follows the message.
    Permission microphone() override
    {
        const auto capture = Facility<AudioCapture>::get();
        if (!capture->isAvailable())
            return { false, capture->unavailableReason() };
        QString error;
        if (!capture->openStream(QString(), &error))
            return { false,
                translate(QStringLiteral("Nessun microfono utilizzabile: "), QStringLiteral("No usable microphone: "))
                    + error };
        return { true, {} };
    }
    void requestAccessibility() override
    {
        // The returned state is only logged. The onboarding sees the effect the next time it asks
        // accessibility().
        const auto enabled = accessibilityBusEnabled(true);
        qv::log(QStringLiteral("onboarding: bus di accessibilità %1")
                    .arg(enabled.value_or(false) ? QStringLiteral("acceso") : QStringLiteral("non disponibile")));
    }
    // Returns at once, since the dialog is shown and not executed. The caller learns of the end
    // through the closed callback, which may be empty.
    void openShortcutsEditor(QWidget* window, std::function<void()> closed) override
    {
        auto* dialog = new QDialog(window);
        // The dialog deletes itself once closed, and the layout and the sheet go with it as its
        // children.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setModal(true);
        dialog->setWindowTitle(translate(QStringLiteral("Scorciatoie"), QStringLiteral("Shortcuts")));
        auto* layout = new QVBoxLayout(dialog);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new ShortcutsSheet([dialog] { dialog->close(); },
            [] {
                // Looked up when a shortcut changes, not when the dialog opens, so a handler set
                // in between is used and a missing one is skipped.
                if (SettingsHost::shared().hotkeyChanged)
                    SettingsHost::shared().hotkeyChanged();
            }));
        // The dialog is its own context object, so the connection and the callback it holds end
        // with the dialog.
        QObject::connect(dialog, &QDialog::finished, dialog, [closed = std::move(closed)] {
            if (closed)
                closed();
        });
        dialog->show();
    }
};

OnboardingWindowRouting::OnboardingWindowRouting(std::shared_ptr<WindowControllers> others)
    : ForwardingWindowControllers(std::move(others))
    , m_host(std::make_shared<AppOnboardingHost>())
{
    // Without hooks until the delegate connects (the launch's first step): they run the delegate's services.
    OnboardingWindowController::Hooks hooks;
    m_controller = std::make_unique<OnboardingWindowController>(m_host, std::move(hooks));
}

OnboardingWindowRouting::~OnboardingWindowRouting() = default;

// The order matters: the host gets the delegate and the hooks before the new controller is built
// on it, and the base class passes the delegate on to the other controllers last. The first
// controller is destroyed when it is replaced, and an onFinished set on it before this call goes
// with it.
void OnboardingWindowRouting::connectDelegate(AppDelegate& delegate)
{
    m_delegate = &delegate;
    m_host->delegate = &delegate;
    QPointer<AppDelegate> weak(&delegate);
    // The level callback can outlive the delegate; it then reports 0.
    m_hooks = std::make_unique<OnboardingHomeHooks>(
        delegate.services().home, [weak]() -> float { return weak ? weak->services().capture->recorderLevel() : 0.0f; },
        [] { return homeIsNotch(); });
    m_host->hooks = m_hooks.get();
    OnboardingWindowController::Hooks hooks;
    hooks.firstShow = [weak] {
        // The defaults are written before the downloads start, as both work on the same settings.
        OnboardingModels::applyOnboardingModelDefaults(UserDefaults::standard());
        // Created at the first show and reused later, so a second show calls start on the same
        // object. It belongs to qApp and not to this window.
        static BackgroundModelDownloads* downloads = nullptr;
        if (!downloads)
            downloads = new BackgroundModelDownloads(
                modelsDirectory(),
                [weak] {
                    if (!weak)
                        return;
                    // Taken out here so that the queued job needs the engines only and not the
                    // delegate, which may be gone when the job runs.
                    auto engines = weak->services().engines;
                    weak->pipelineQueue().async([engines] {
                        // Stopping comes first, so that the start is a fresh one after the
                        // downloads.
                        engines->stopSpeechServer();
                        engines->startSpeechServer();
                    });
                },
                {}, qApp);
        downloads->start(UserDefaults::standard());
    };
    hooks.scheduleAudiosSyncIntro = [weak] {
        if (weak)
            weak->services().audios->showAudiosSyncIntro();
    };
    // Must come before the hooks are moved into the controller; afterwards this variable no longer
    // holds the slots to check.
    SlotAudit::check(hooks.slotInventory());
    m_controller = std::make_unique<OnboardingWindowController>(m_host, std::move(hooks));
    ForwardingWindowControllers::connectDelegate(delegate);
}

void OnboardingWindowRouting::showOnboarding(std::function<void()> completion)
{
    // Set before the window shows, so that the completion is in place however soon the window
    // finishes.
    m_controller->onFinished = std::move(completion);
    m_controller->show(true);
}

void OnboardingWindowRouting::replayOnboarding(std::function<void()> completion)
{
    m_controller->onFinished = std::move(completion);
    // Dropping the window first makes the replay begin with a new one instead of bringing back the
    // old one where it stood.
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

bool OnboardingWindowRouting::onboardingOwnsDictationKeys() const
{
    return onboardingPushToTalkActive();
}
