#include "uikit/WindowFit.h"

#include "uikit/KeptClearPanels.h"
#include "uikit/ScrollFollowsFocus.h"
#include "uikit/SlimScroller.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <optional>
#include <tuple>

namespace WindowFit {

namespace {
const char* const wantedProperty = "qvWindowFitWanted";
const char* const minimumProperty = "qvWindowFitMinimum";
const char* const clearOfProperty = "qvWindowFitClearOf";
const char* const controlsProperty = "qvWindowFitClearOfControls";
const char* const wordsProperty = "qvWindowFitClearOfWords";

// The content moved so that its frame stands clear of what the window keeps clear of, if anything.
QRect keptClear(const QWidget* window, const QRect& content, const QRect& area, const QMargins& decorations)
{
    const QRect avoid = window->property(clearOfProperty).toRect();
    if (avoid.isEmpty())
        return content;
    const Contents contents { window->property(controlsProperty).value<QList<QRect>>(),
        window->property(wordsProperty).value<QList<QRect>>() };
    return frameClearOf(content.marginsAdded(decorations), avoid, contents, area).marginsRemoved(decorations);
}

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
    // Our own panels that stay on the screen (the dictation bar at rest) would cover what lies under them.
    return KeptClearPanels::clearOf(
        screen->availableGeometry().adjusted(0, 0, -slack, -slack), KeptClearPanels::shownFrames());
}

// Where the window is centred: on the window a sheet stands on while that one shows, else on its screen's area.
// Before the window manager has framed it, its content is centred there (the frame is not known yet); once it
// has, the whole frame.
QPoint centreFor(const QWidget* window, const QRect& area, bool framed)
{
    const QWidget* parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    if (!parent || !parent->isVisible())
        return area.center();
    return framed ? parent->frameGeometry().center() : parent->geometry().center();
}

QRect placedContent(const QWidget* window, QSize wanted, const QRect& area, const QMargins& decorations, bool framed)
{
    const QPoint centre = centreFor(window, area, framed);
    if (framed)
        return keptClear(window, contentCentredOn(wanted, centre, area, decorations), area, decorations);
    const QSize size = wanted.boundedTo(area.marginsRemoved(decorations).size()).expandedTo(QSize(1, 1));
    QRect content(QPoint(), size);
    content.moveCenter(centre);
    return keptClear(
        window, fittedFrame(content.marginsAdded(decorations), area).marginsRemoved(decorations), area, decorations);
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
    // A minimized window has no frame on the screen to fit (what is known of it then is no guide): it is fitted
    // once it shows again.
    if (window->isMinimized())
        return false;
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
        // The window manager's frame may come without moving or resizing the window (no event tells it): until
        // it is known, look again now and then, for a bounded while.
        m_settle.setInterval(50);
        connect(&m_settle, &QTimer::timeout, this, [this] {
            if (!m_settling || ++m_settleChecks > maxSettleChecks) {
                m_settle.stop();
                return;
            }
            fitSoon();
        });
    }

    void fitSoon()
    {
        if (m_pending)
            return;
        m_pending = true;
        QTimer::singleShot(0, this, [this] {
            m_pending = false;
            if (!m_window || !m_window->isVisible() || !fitNow(m_window))
                return;
            m_settling = false;
            // The first placement counted assumed decorations: with the real ones known, the frame is
            // centred again, once (a window the user moved afterwards stays where it was put).
            if (m_centreOnceFramed) {
                m_centreOnceFramed = false;
                const QRect area = availableArea(m_window);
                if (!area.isEmpty() && !m_window->isMaximized() && !m_window->isFullScreen()) {
                    const QRect content
                        = placedContent(m_window, m_window->size(), area, decorationsOf(m_window), true);
                    if (content != m_window->geometry())
                        m_window->setGeometry(content);
                }
            }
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
            m_settleChecks = 0;
            m_settle.start();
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
    bool m_centreOnceFramed = true;
    static constexpr int maxSettleChecks = 60;
    QTimer m_settle;
    int m_settleChecks = 0;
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

QRect frameClearOf(const QRect& frame, const QRect& avoid, const QRect& area)
{
    const QRect start = fittedFrame(frame, area);
    if (!start.intersects(avoid))
        return start;
    // Beside each edge of avoid, as near to where the frame stood as the area allows; the one that covers the
    // least wins, the nearest among equals.
    QRect left = start, right = start, above = start, below = start;
    left.moveRight(avoid.left() - 1);
    right.moveLeft(avoid.right() + 1);
    above.moveBottom(avoid.top() - 1);
    below.moveTop(avoid.bottom() + 1);
    const auto covered = [&](const QRect& r) {
        const QRect part = r.intersected(avoid);
        return qint64(part.width()) * part.height();
    };
    const auto distance = [&](const QRect& r) { return (r.topLeft() - start.topLeft()).manhattanLength(); };
    QRect best = start;
    for (const QRect& candidate : { left, right, above, below }) {
        const QRect placed = fittedFrame(candidate, area);
        if (covered(placed) < covered(best) || (covered(placed) == covered(best) && distance(placed) < distance(best)))
            best = placed;
    }
    return best;
}

QRect frameClearOf(const QRect& frame, const QRect& avoid, const Contents& contents, const QRect& area)
{
    const QRect beside = frameClearOf(frame, avoid, area);
    if ((contents.controls.isEmpty() && contents.words.isEmpty()) || !beside.intersects(avoid))
        return beside;
    const auto covered = [](const QRect& r, const QList<QRect>& rects) {
        qint64 sum = 0;
        for (const QRect& other : rects) {
            const QRect part = r.intersected(other);
            sum += qint64(part.width()) * part.height();
        }
        return sum;
    };
    const QRect start = fittedFrame(frame, area);
    if (covered(start, contents.controls) == 0 && covered(start, contents.words) == 0)
        return start;
    // The nearest free place has each edge where it stood or against an edge of the area, of avoid or of what it
    // keeps clear of.
    const int width = start.width();
    const int height = start.height();
    QList<int> lefts { start.left(), area.left(), area.right() + 1 - width, avoid.left() - width, avoid.right() + 1 };
    QList<int> tops { start.top(), area.top(), area.bottom() + 1 - height, avoid.top() - height, avoid.bottom() + 1 };
    for (const QList<QRect>* rects : { &contents.controls, &contents.words })
        for (const QRect& r : *rects) {
            lefts << r.left() - width << r.right() + 1;
            tops << r.top() - height << r.bottom() + 1;
        }
    const auto rank = [&](const QRect& r) {
        return std::tuple(covered(r, contents.controls), covered(r, contents.words), covered(r, { avoid }),
            (r.topLeft() - start.topLeft()).manhattanLength());
    };
    QRect best = start;
    auto bestRank = rank(start);
    for (const int left : lefts)
        for (const int top : tops) {
            const QRect placed = fittedFrame(QRect(left, top, width, height), area);
            if (const auto placedRank = rank(placed); placedRank < bestRank) {
                best = placed;
                bestRank = placedRank;
            }
        }
    return best;
}

void keepClearOf(QWidget* window, const QRect& avoid, const Contents& contents)
{
    window->setProperty(clearOfProperty, avoid.isEmpty() ? QVariant() : QVariant(avoid));
    window->setProperty(controlsProperty, avoid.isEmpty() ? QVariant() : QVariant::fromValue(contents.controls));
    window->setProperty(wordsProperty, avoid.isEmpty() ? QVariant() : QVariant::fromValue(contents.words));
    const QRect area = availableArea(window);
    if (avoid.isEmpty() || area.isEmpty() || window->isMaximized() || window->isFullScreen())
        return;
    const QRect content = keptClear(window, window->geometry(), area, decorationsOf(window));
    if (content != window->geometry())
        window->setGeometry(content);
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

QRect contentCentredOn(QSize wanted, QPoint centre, const QRect& area, const QMargins& decorations)
{
    const QSize room = area.marginsRemoved(decorations).size();
    const QSize size = wanted.boundedTo(room).expandedTo(QSize(1, 1));
    QRect outer(QPoint(), size.grownBy(decorations));
    outer.moveCenter(centre);
    return fittedFrame(outer, area).marginsRemoved(decorations);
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
        window->setGeometry(placedContent(window, wanted, area, assumedDecorations(window), false));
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

QScrollArea* holdScrolling(QWidget* window, QWidget* content)
{
    auto* area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    // The controls inside are the Tab stops; the area itself is none.
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidget(content);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(area);
    keepSlimScroller(area);
    ScrollFollowsFocus::install();
    return area;
}

} // namespace WindowFit
