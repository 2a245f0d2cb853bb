#include "onboarding/OnboardingWindowController.h"

#include "core/SettingsKeys.h"

#include "core/Settings.h"
#include "onboarding/ModelDownloadNotice.h"
#include "onboarding/OnboardingHost.h"
#include "onboarding/OnboardingModels.h"
#include "onboarding/OnboardingView.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "uikit/InterfaceDirection.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <optional>

namespace {
// The onboarding's window has no title bar: dragging its background moves it. The developer preview's
// is an ordinary window the user can close and enlarge.
class OnboardingWindow final : public QWidget {
public:
    enum class Frame { none, closableResizable };

    explicit OnboardingWindow(Frame frame)
        : QWidget(nullptr, frame == Frame::none ? Qt::Window | Qt::FramelessWindowHint : Qt::Window)
    {
        setWindowTitle(QStringLiteral("Quenvale"));
        setObjectName(QStringLiteral("onboarding-window"));
        // Closing hides it: the controller keeps it and may show it again.
        setAttribute(Qt::WA_DeleteOnClose, false);
        // The pages and the downloads' notice over them read in the interface language's direction, also
        // after the language step changes it.
        followInterfaceDirection(this);
        const QSize size(OnboardingWindowController::width, OnboardingWindowController::height);
        if (frame == Frame::none) {
            setFixedSize(size);
        } else {
            setMinimumSize(size);
            resize(size);
        }
    }

protected:
    // A drag of the background moves the window; a plain click (also one on a disabled control) does not.
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_pressedAt = event->globalPosition().toPoint();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!m_pressedAt || !(event->buttons() & Qt::LeftButton) || !windowHandle())
            return;
        if ((event->globalPosition().toPoint() - *m_pressedAt).manhattanLength() < 4)
            return;
        m_pressedAt.reset();
        windowHandle()->startSystemMove();
    }
    void mouseReleaseEvent(QMouseEvent*) override { m_pressedAt.reset(); }

private:
    std::optional<QPoint> m_pressedAt;
};

bool& firstShowFlag()
{
    static bool done = false;
    return done;
}

// The first-run downloads' state over the bottom of the window, above the pages.
void addModelDownloadNotice(QWidget* window)
{
    auto* notice = new ModelDownloadNotice(BackgroundModelDownloads::current(), window);
    auto place = [window, notice] {
        constexpr int width = 620;
        const int height = notice->heightForWidth(width);
        notice->setGeometry((window->width() - width) / 2, window->height() - height - 24, width, height);
        notice->raise();
    };
    if (BackgroundModelDownloads* downloads = BackgroundModelDownloads::current())
        QObject::connect(downloads, &BackgroundModelDownloads::changed, notice, place);
    place();
}

void centre(QWidget* window)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
}

void bringToFront(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
}
} // namespace

SlotInventory OnboardingWindowController::Hooks::slotInventory() const
{
    // A structured binding of every member: a member added to the hooks must be named here.
    const auto& [firstShow, scheduleAudiosSyncIntro] = *this;
    return SlotInventory("OnboardingWindowController::Hooks")
        .slot("firstShow", firstShow)
        .slot("scheduleAudiosSyncIntro", scheduleAudiosSyncIntro);
}

OnboardingWindowController::OnboardingWindowController(std::shared_ptr<OnboardingHost> host, Hooks hooks)
    : m_host(std::move(host))
    , m_hooks(std::move(hooks))
{
}

OnboardingWindowController::~OnboardingWindowController()
{
    *m_alive = false;
    delete m_window.data();
}

bool OnboardingWindowController::firstShowDone()
{
    return firstShowFlag();
}

OnboardingView* OnboardingWindowController::view() const
{
    return m_window ? m_window->findChild<OnboardingView*>() : nullptr;
}

bool OnboardingWindowController::isVisible() const
{
    return m_window && m_window->isVisible();
}

bool OnboardingWindowController::isFullOnboarding() const
{
    const OnboardingView* v = view();
    return v && !v->loginOnly();
}

QWidget* OnboardingWindowController::makeWindow(OnboardingView* view, bool preview)
{
    auto* window
        = new OnboardingWindow(preview ? OnboardingWindow::Frame::closableResizable : OnboardingWindow::Frame::none);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    centre(window);
    return window;
}

QWidget* OnboardingWindowController::openPreview(std::shared_ptr<OnboardingHost> host)
{
    auto* view = new OnboardingView(
        std::move(host), [] {}, OnboardingFlow::Step::signUp, false);
    QWidget* window = makeWindow(view, true);
    window->setWindowTitle(previewTitle);
    window->setAttribute(Qt::WA_DeleteOnClose, true);
    bringToFront(window);
    return window;
}

void OnboardingWindowController::show(bool resume)
{
    if (!firstShowFlag()) {
        firstShowFlag() = true;
        if (m_hooks.firstShow)
            m_hooks.firstShow();
    }
    if (!m_window) {
        std::weak_ptr<bool> alive = m_alive;
        const std::optional<OnboardingFlow::Step> resumed
            = resume ? OnboardingFlow::resumeStep(UserDefaults::standard()) : std::nullopt;
        if (resumed)
            qv::log(QStringLiteral("onboarding: ripreso dal passo %1").arg(int(*resumed)));
        auto* view = new OnboardingView(
            m_host,
            [this, alive] {
                if (alive.lock())
                    finish();
            },
            resumed.value_or(OnboardingFlow::Step::signUp), false, resumed.has_value());
        m_window = makeWindow(view);
        addModelDownloadNotice(m_window);
    }
    qv::log(QStringLiteral("onboarding: finestra a schermo"));
    bringToFront(m_window);
}

void OnboardingWindowController::dropWindow()
{
    if (m_window) {
        m_window->close();
        m_window->deleteLater();
    }
    m_window = nullptr;
}

void OnboardingWindowController::present(std::function<void()> completion, OnboardingFlow::Step step, bool loginOnly)
{
    dropWindow();
    auto* view = new OnboardingView(m_host, std::move(completion), step, loginOnly);
    m_window = makeWindow(view);
    if (!loginOnly)
        addModelDownloadNotice(m_window);
    qv::log(QStringLiteral("onboarding: finestra a schermo (passo %1%2)")
                .arg(int(step))
                .arg(loginOnly ? QStringLiteral(", solo accesso") : QString()));
    bringToFront(m_window);
}

void OnboardingWindowController::showSignInOnly(std::function<void()> completion)
{
    std::weak_ptr<bool> alive = m_alive;
    present(
        [this, alive, completion = std::move(completion)] {
            if (alive.lock())
                dropWindow();
            if (completion)
                completion();
        },
        OnboardingFlow::Step::signUp, true);
}

void OnboardingWindowController::continueAfterSignIn(std::function<void()> completion)
{
    std::weak_ptr<bool> alive = m_alive;
    auto hooks = m_hooks;
    present(
        [this, alive, completion = std::move(completion), hooks] {
            UserDefaults::standard().set(SettingsKeys::onboardingDone.name(), true);
            markUserOnboarded(UserDefaults::standard());
            if (alive.lock())
                dropWindow();
            if (completion)
                completion();
            if (hooks.scheduleAudiosSyncIntro)
                hooks.scheduleAudiosSyncIntro();
        },
        OnboardingFlow::Step::chooseHome, false);
}

void OnboardingWindowController::finish()
{
    UserDefaults::standard().set(SettingsKeys::onboardingDone.name(), true);
    markUserOnboarded(UserDefaults::standard());
    qv::log(QStringLiteral("onboarding: completato"));
    // The window is kept (closed): a later show may bring it back.
    if (m_window)
        m_window->close();
    if (onFinished)
        onFinished();
    if (m_hooks.scheduleAudiosSyncIntro)
        m_hooks.scheduleAudiosSyncIntro();
}
