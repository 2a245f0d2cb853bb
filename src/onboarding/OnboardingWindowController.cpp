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
#include "uikit/QVTheme.h"
#include "uikit/WindowFit.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <optional>

namespace {
// The onboarding's window has no title bar: dragging its background moves it. The developer preview's
// is an ordinary window the user can close and enlarge. Either is at most the screen's available area:
// the pages scroll inside it where the screen is smaller (a small screen, a large scale).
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
        setMinimumSize(minimumSize);
    }

    // The smallest the window gets: the pages scroll inside.
    static constexpr QSize minimumSize { 320, 240 };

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

const QSize pagesSize(OnboardingWindowController::width, OnboardingWindowController::height);

// The size the window asks of the screen: the pages, the downloads' strip under them while it shows, and the
// width of the pages' vertical scroll bar while a short screen makes them scroll (else that bar would take the
// pages' last pixels and bring a horizontal bar where the screen has room).
class PagesFit final : public QObject {
public:
    PagesFit(QWidget* window, QScrollArea* scroll)
        : QObject(window)
        , m_window(window)
        , m_bar(scroll->verticalScrollBar())
    {
        setObjectName(name);
        m_bar->installEventFilter(this);
    }
    // Found by this name (the class has no meta-object of its own to be found by).
    static inline const QString name = QStringLiteral("onboarding-pages-fit");

    void setStripHeight(int height)
    {
        m_strip = height;
        ask();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_bar && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
            QTimer::singleShot(0, this, [this] { ask(); });
        return false;
    }

private:
    void ask()
    {
        const QSize wanted = pagesSize + QSize(m_bar->isVisible() ? m_bar->sizeHint().width() : 0, m_strip);
        if (wanted != m_asked) {
            m_asked = wanted;
            WindowFit::setWantedSize(m_window, wanted);
        }
    }

    QWidget* m_window;
    QScrollBar* m_bar;
    int m_strip = 0;
    QSize m_asked = pagesSize;
};

// The strip under the pages that holds the downloads' notice, in the pages' background, shown while the
// notice is: the window grows by it where the screen has room, else the pages scroll above it. So the
// notice never covers a page's controls.
class NoticeStrip final : public QWidget {
public:
    NoticeStrip(QWidget* window, ModelDownloadNotice* notice)
        : QWidget(window)
        , m_window(window)
        , m_notice(notice)
    {
        setObjectName(QStringLiteral("model-download-strip"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(24, 8, 24, 12);
        notice->setParent(this);
        notice->setMaximumWidth(noticeWidth);
        row->addWidget(notice);
        notice->installEventFilter(this);
        fit();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QVTheme(QVTheme::schemeOf(this)).background());
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_notice
            && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent
                || event->type() == QEvent::LayoutRequest))
            QTimer::singleShot(0, this, [this] { fit(); });
        return false;
    }

private:
    static constexpr int noticeWidth = 620;

    void fit()
    {
        const bool shown = !m_notice->isHidden();
        setVisible(shown);
        if (auto* fit = m_window->findChild<QObject*>(PagesFit::name, Qt::FindDirectChildrenOnly))
            static_cast<PagesFit*>(fit)->setStripHeight(shown ? m_notice->heightForWidth(noticeWidth) + 20 : 0);
    }

    QWidget* m_window;
    ModelDownloadNotice* m_notice;
};

void addModelDownloadNotice(QWidget* window, const OnboardingHost& host)
{
    auto* notice = new ModelDownloadNotice(host.modelDownloads(), window);
    static_cast<QVBoxLayout*>(window->layout())->addWidget(new NoticeStrip(window, notice));
}

void bringToFront(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
}
} // namespace

OnboardingWindowController::OnboardingWindowController(std::shared_ptr<OnboardingHost> host)
    : m_host(std::move(host))
{
}

SlotInventory OnboardingWindowController::slotInventory() const
{
    const auto heard = [this](auto signal) { return isSignalConnected(QMetaMethod::fromSignal(signal)); };
    return SlotInventory("OnboardingWindowController")
        .slot("firstShowOfProcess", heard(&OnboardingWindowController::firstShowOfProcess))
        .slot("finished", heard(&OnboardingWindowController::finished))
        .slot("audiosSyncIntroDue", heard(&OnboardingWindowController::audiosSyncIntroDue));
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
    layout->setSpacing(0);
    auto* scroll = new QScrollArea(window);
    scroll->setObjectName(QStringLiteral("onboarding-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Only the pages' controls are Tab stops; the scroll follows the focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setAlignment(Qt::AlignCenter);
    scroll->setWidget(view);
    layout->addWidget(scroll, 1);
    WindowFit::keepOnScreen(window, pagesSize);
    new PagesFit(window, scroll);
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
        Q_EMIT firstShowOfProcess();
    }
    if (!m_window) {
        std::weak_ptr<bool> alive = m_alive;
        const std::optional<OnboardingFlow::Step> resumed
            = resume ? OnboardingFlow::resumeStep(m_host->defaults()) : std::nullopt;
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
        addModelDownloadNotice(m_window, *m_host);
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
        addModelDownloadNotice(m_window, *m_host);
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
    present(
        [this, alive, host = m_host, completion = std::move(completion)] {
            writeSetting(host->defaults(), SettingsKeys::onboardingDone, true);
            markUserOnboarded(host->defaults());
            if (alive.lock())
                dropWindow();
            if (completion)
                completion();
            if (alive.lock())
                Q_EMIT audiosSyncIntroDue();
        },
        OnboardingFlow::Step::chooseHome, false);
}

void OnboardingWindowController::finish()
{
    writeSetting(m_host->defaults(), SettingsKeys::onboardingDone, true);
    markUserOnboarded(m_host->defaults());
    qv::log(QStringLiteral("onboarding: completato"));
    // The window is kept (closed): a later show may bring it back.
    if (m_window)
        m_window->close();
    Q_EMIT finished();
    Q_EMIT audiosSyncIntroDue();
}
