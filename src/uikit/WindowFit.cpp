#include "uikit/WindowFit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace WindowFit {

namespace {
const char* const wantedProperty = "qvWindowFitWanted";
const char* const minimumProperty = "qvWindowFitMinimum";

QRect availableArea(const QWidget* window)
{
    const QScreen* screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    // At a fractional scale a logical pixel rounds to one device pixel or two: a pixel's slack keeps the frame's
    // last device row and column on the screen.
    const qreal ratio = screen->devicePixelRatio();
    const int slack = qFuzzyCompare(ratio, qreal(qRound(ratio))) ? 0 : 1;
    return screen->availableGeometry().adjusted(0, 0, -slack, -slack);
}

// The decorations the window manager drew, once it has; else the assumed ones.
QMargins decorationsOf(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const QRect inside = window->geometry();
    if (frame != inside)
        return { inside.left() - frame.left(), inside.top() - frame.top(), frame.right() - inside.right(),
            frame.bottom() - inside.bottom() };
    return assumedDecorations(window);
}

// True when the frame the window manager drew was known.
bool fitNow(QWidget* window)
{
    if (window->isMaximized() || window->isFullScreen())
        return true;
    const QRect area = availableArea(window);
    if (area.isEmpty())
        return false;
    const bool framed = window->frameGeometry() != window->geometry();
    const QMargins decorations = decorationsOf(window);
    if (const QVariant minimum = window->property(minimumProperty); minimum.isValid())
        window->setMinimumSize(minimumWithin(minimum.toSize(), area, decorations));
    const QRect frame = window->geometry().marginsAdded(decorations);
    const QRect fitted = fittedFrame(frame, area);
    const QRect content = fitted.marginsRemoved(decorations);
    if (content != window->geometry())
        window->setGeometry(content);
    return framed || (window->windowFlags() & Qt::FramelessWindowHint);
}

// Watches the window and fits it when it appears (until the window manager's frame is known) and when its
// screen changes. A window the user later moves partly off the screen stays where it was put.
class Keeper final : public QObject {
public:
    explicit Keeper(QWidget* window)
        : QObject(window)
        , m_window(window)
    {
        window->installEventFilter(this);
    }

    void fitSoon()
    {
        if (m_pending)
            return;
        m_pending = true;
        QTimer::singleShot(0, this, [this] {
            m_pending = false;
            if (m_window && m_window->isVisible() && fitNow(m_window))
                m_settling = false;
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            if (QWindow* handle = m_window->windowHandle(); handle && !m_screenWatched) {
                m_screenWatched = true;
                connect(handle, &QWindow::screenChanged, this, [this] { fitSoon(); });
            }
            m_settling = true;
            fitSoon();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (m_window->isVisible() && m_settling)
                fitSoon();
            break;
        case QEvent::ScreenChangeInternal:
            if (m_window->isVisible())
                fitSoon();
            break;
        default:
            break;
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
    bool m_pending = false;
    bool m_screenWatched = false;
    bool m_settling = false;
};

Keeper* keeperOf(QWidget* window)
{
    // Keeper declares no meta-object of its own, so findChild<Keeper*> would take any child: look by type.
    for (QObject* child : window->children())
        if (auto* keeper = dynamic_cast<Keeper*>(child))
            return keeper;
    return nullptr;
}
} // namespace

QRect fittedFrame(const QRect& frame, const QRect& area)
{
    QRect fitted = frame;
    fitted.setWidth(std::min(frame.width(), area.width()));
    fitted.setHeight(std::min(frame.height(), area.height()));
    fitted.moveLeft(std::clamp(fitted.left(), area.left(), area.left() + area.width() - fitted.width()));
    fitted.moveTop(std::clamp(fitted.top(), area.top(), area.top() + area.height() - fitted.height()));
    return fitted;
}

QRect centredContent(QSize wanted, const QRect& area, const QMargins& decorations)
{
    const QSize room = area.marginsRemoved(decorations).size();
    const QSize size = wanted.boundedTo(room).expandedTo(QSize(1, 1));
    const int outerWidth = size.width() + decorations.left() + decorations.right();
    const int outerHeight = size.height() + decorations.top() + decorations.bottom();
    return QRect(area.left() + (area.width() - outerWidth) / 2 + decorations.left(),
        area.top() + (area.height() - outerHeight) / 2 + decorations.top(), size.width(), size.height());
}

QMargins assumedDecorations(const QWidget* window)
{
    if (window->windowFlags() & Qt::FramelessWindowHint)
        return {};
    // A title bar and thin borders, about what the usual window managers draw.
    return { 4, 32, 4, 4 };
}

QSize minimumWithin(QSize minimum, const QRect& area, const QMargins& decorations)
{
    return minimum.boundedTo(area.marginsRemoved(decorations).size()).expandedTo(QSize(0, 0));
}

void keepOnScreen(QWidget* window, QSize wanted, QSize minimum)
{
    window->setProperty(minimumProperty, minimum);
    const QRect area = availableArea(window);
    window->setMinimumSize(area.isEmpty() ? minimum : minimumWithin(minimum, area, assumedDecorations(window)));
    keepOnScreen(window, wanted);
}

void keepOnScreen(QWidget* window, QSize wanted)
{
    window->setProperty(wantedProperty, wanted);
    const QRect area = availableArea(window);
    if (!area.isEmpty())
        window->setGeometry(centredContent(wanted, area, assumedDecorations(window)));
    else
        window->resize(wanted);
    if (!keeperOf(window))
        new Keeper(window);
}

void setWantedSize(QWidget* window, QSize wanted)
{
    window->setProperty(wantedProperty, wanted);
    const QRect area = availableArea(window);
    const QMargins decorations = decorationsOf(window);
    QSize size = wanted;
    if (!area.isEmpty())
        size = size.boundedTo(area.marginsRemoved(decorations).size());
    if (size != window->size())
        window->resize(size);
    if (Keeper* keeper = keeperOf(window); keeper && window->isVisible())
        keeper->fitSoon();
}

} // namespace WindowFit
