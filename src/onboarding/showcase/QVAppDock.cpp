/*
 * Draws a small dock and turns pointer, keyboard and tooltip events into lit icons and calls to a
 * handler. Pointer moves are stored as an offset along the icon row, from which the hovered
 * application is worked out on demand; clicks from the mouse and from the keys meet in one
 * function. Both record a time from the same clock, and painting derives the brightness from those
 * times, while the ticker asks for repaints only as long as a light may still change. Painting and
 * hit-testing share the same panel measures, so an icon reacts where it is drawn.
 */
#include "onboarding/showcase/QVAppDock.h"

#include "uikit/KitItemKey.h"
#include "uikit/PressCatcher.h"

#include "core/Localization.h"
#include "uikit/DesktopPanelPaint.h"
#include "onboarding/showcase/ShowcaseImages.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {
// The hover light fades in and out this fast; a click keeps its icon lit this long.
constexpr double hoverFade = 0.12;
constexpr double launchLength = 0.22;
// Every fade has ended well within this.
constexpr double settle = 0.5;
} // namespace

const QList<QVDockApp>& defaultDockApps()
{
    // The ids are what the click handler receives and what the set of open applications is matched
    // against, so they must stay distinct.
    static const QList<QVDockApp> apps {
        { QStringLiteral("claude"), QStringLiteral("Claude Code"), QStringLiteral("dock-claude") },
        { QStringLiteral("whatsapp"), QStringLiteral("WhatsApp"), QStringLiteral("dock-whatsapp") },
        { QStringLiteral("obsidian"), QStringLiteral("Obsidian"), QStringLiteral("dock-obsidian") },
        { QStringLiteral("gmail"), QStringLiteral("Gmail"), QStringLiteral("dock-gmail") },
        { QStringLiteral("chatgpt"), QStringLiteral("ChatGPT"), QStringLiteral("dock-chatgpt") },
        { QStringLiteral("notes"), translate(QStringLiteral("Note"), QStringLiteral("Notes")),
            QStringLiteral("dock-notes") },
    };
    return apps;
}

double QVDockMetrics::gap() const
{
    // Gap, padding and radius come from the same measures that paintEvent hands to the panel
    // painter. Separate numbers here would move the hit boxes away from the drawn icons.
    return DesktopPanelPaint::Measures::forIconSize(baseIconSize).gap;
}

double QVDockMetrics::padding() const
{
    return DesktopPanelPaint::Measures::forIconSize(baseIconSize).padding;
}

double QVDockMetrics::shelfRadius() const
{
    return DesktopPanelPaint::Measures::forIconSize(baseIconSize).radius;
}

// Entry 0 of the result is the first application, already one place past the launcher. At size 54
// it is 27 + (54 + gap), and each later one lies 54 + gap further on.
QList<double> QVDockMetrics::dockCenters(int count) const
{
    QList<double> centres;
    // Place 0 is the launcher's.
    for (int i = 1; i <= count; ++i)
        centres << baseIconSize / 2 + (baseIconSize + gap()) * i;
    return centres;
}

// There are count + 1 icons but only count gaps between them, hence the one gap taken off: six
// applications make seven icons and six gaps.
double QVDockMetrics::rowWidth(int count) const
{
    return (baseIconSize + gap()) * (count + 1) - gap();
}

// The change times start at -1, more than the settle time before any uptime, so the ticker causes
// no repaint until something is first hovered or clicked.
QVAppDock::QVAppDock(const QList<QVDockApp>& apps, const QSet<QString>& openApps, double baseIconSize,
    std::function<void(const QString&)> onAppClick, QWidget* parent, Clock& clock, Scheduler& scheduler)
    : QWidget(parent)
    , m_apps(apps)
    , m_openApps(openApps)
    , m_metrics { baseIconSize }
    , m_onAppClick(std::move(onAppClick))
    , m_clock(clock)
    , m_scheduler(scheduler)
    , m_ticker(new Showcase::VisibleTicker(this, clock, scheduler, [this] {
        // Only while a light is still changing.
        if (now() - m_hoverChanged < settle || now() - m_launchChanged < settle)
            update();
    }))
{
    // Without tracking, Qt sends move events only while a button is held, and hovering would light
    // nothing.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Without an action it is a picture: a click lights the icon and nothing more happens, so there is nothing
    // for the keyboard to press.
    if (!m_onAppClick)
        PressCatcher::mark(this);
    placeKeys();
}

// Key i belongs to application i. This runs again on each resize because the shelf is centred in
// the widget, so the icon boxes move with its size.
void QVAppDock::placeKeys()
{
    // A dock that only shows (no action for its clicks) has nothing to press.
    KitItemKey::keep(m_keys, m_onAppClick ? m_apps.size() : 0, QAccessible::Button, KitControl::Arrows::horizontal,
        this, [this](int index) { click(m_apps[index].id); });
    for (qsizetype i = 0; i < m_keys.size(); ++i) {
        m_keys[i]->setGeometry(iconBox(int(i)).toAlignedRect());
        m_keys[i]->setItem({ m_apps[i].name, std::nullopt, m_metrics.baseIconSize * 0.22 });
    }
}

void QVAppDock::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeKeys();
}

// The scheduled callbacks hold a pointer to this dock, so those still pending must not outlive it.
QVAppDock::~QVAppDock()
{
    for (Scheduler::Token token : m_launchEnds)
        m_scheduler.cancel(token);
}

double QVAppDock::now() const
{
    return double(m_clock.uptime().count()) / 1000.0;
}

// The stored offset is turned back into a widget point at the shelf's mid-height. The pointer's
// own height therefore does not matter: above or below an icon, but still in the widget, it lights
// that icon, though a click there would miss.
std::optional<QString> QVAppDock::hovered() const
{
    if (!m_hoverX)
        return std::nullopt;
    const QRectF shelf = shelfRect();
    return appAt(QPointF(shelf.left() + m_metrics.padding() + *m_hoverX, shelf.center().y()));
}

QList<double> QVAppDock::shownHighlights() const
{
    QList<double> lights(m_apps.size(), 0.0);
    const std::optional<QString> under = hovered();
    // The fade runs linearly from the last change of hovered application: 0.03 s after it the
    // light is 0.25, and from 0.12 s on it is 1.
    const double fade = m_hoverChanged < 0 ? 1.0 : std::clamp((now() - m_hoverChanged) / hoverFade, 0.0, 1.0);
    for (int i = 0; i < m_apps.size(); ++i) {
        if (m_apps[i].id == under)
            lights[i] = fade;
        // A starting icon is fully lit plus half a sine wave, so it rises from 1 to 2 at 0.11 s
        // and is back at 1 at 0.22 s.
        if (m_apps[i].id == m_launching)
            lights[i] = std::max(lights[i], 1.0)
                + std::sin(M_PI * std::clamp((now() - m_launchChanged) / launchLength, 0.0, 1.0));
    }
    return lights;
}

void QVAppDock::setHoverX(std::optional<double> x)
{
    if (x == m_hoverX)
        return;
    const std::optional<QString> before = hovered();
    m_hoverX = x;
    // The fade restarts only when another application, or none, comes under the pointer.
    // Restarting on every move would make the light flicker within one icon.
    if (hovered() != before)
        m_hoverChanged = now();
    update();
}

void QVAppDock::click(const QString& id)
{
    m_launching = id;
    m_launchChanged = now();
    // The callback needs its own token to take itself off the list, but the token exists only once
    // schedule has returned. The shared pointer lets it be filled in afterwards.
    auto token = std::make_shared<Scheduler::Token>(0);
    *token = m_scheduler.schedule(std::chrono::milliseconds(qint64(launchLength * 1000)), [this, id, token] {
        m_launchEnds.removeAll(*token);
        if (m_launching != id)
            return;
        m_launching.reset();
        update();
    });
    m_launchEnds << *token;
    update();
    // The handler comes last, when the light and its timer are already set, so it finds
    // launching() naming this application.
    if (m_onAppClick)
        m_onAppClick(id);
}

QRectF QVAppDock::shelfRect() const
{
    const double p = m_metrics.padding();
    const double shelfWidth = m_metrics.rowWidth(int(m_apps.size())) + 2 * p;
    const double shelfHeight = m_metrics.baseIconSize + 2 * p;
    return QRectF((width() - shelfWidth) / 2, (height() - shelfHeight) / 2, shelfWidth, shelfHeight);
}

QRectF QVAppDock::iconBox(int index) const
{
    const QRectF shelf = shelfRect();
    const double b = m_metrics.baseIconSize;
    const double centre = shelf.left() + m_metrics.padding() + m_metrics.dockCenters(int(m_apps.size())).value(index);
    return QRectF(centre - b / 2, shelf.top() + m_metrics.padding(), b, b);
}

// The shelf is centred, so the extra 24 and 20 leave 12 at each side and 10 above and below.
QSize QVAppDock::sizeHint() const
{
    const double p = m_metrics.padding();
    // Room for the shadow around the bar.
    return QSize(int(std::ceil(m_metrics.rowWidth(int(m_apps.size())) + 2 * p + 24)),
        int(std::ceil(m_metrics.baseIconSize + 2 * p + 20)));
}

std::optional<QString> QVAppDock::appAt(const QPointF& point) const
{
    for (int i = 0; i < m_apps.size(); ++i)
        if (iconBox(i).contains(point))
            return m_apps[i].id;
    return std::nullopt;
}

void QVAppDock::mouseMoveEvent(QMouseEvent* event)
{
    const QRectF shelf = shelfRect();
    setHoverX(event->position().x() - shelf.left() - m_metrics.padding());
}

void QVAppDock::leaveEvent(QEvent*)
{
    setHoverX(std::nullopt);
}

// The press itself counts, with any mouse button; there is no wait for the release.
void QVAppDock::mousePressEvent(QMouseEvent* event)
{
    if (const auto id = appAt(event->position()))
        click(*id);
}

bool QVAppDock::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (const auto id = appAt(help->pos())) {
            for (const QVDockApp& app : m_apps)
                if (app.id == *id)
                    QToolTip::showText(help->globalPos(), app.name, this);
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QWidget::event(event);
}

void QVAppDock::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QList<double> lights = shownHighlights();
    QList<std::optional<QImage>> images;
    QList<DesktopPanelPaint::Icon> icons;
    // All images are loaded before any icon is built, because the icons point into this list: a
    // later append could move its elements. The list must also live until the paint call is done.
    for (const QVDockApp& app : m_apps)
        images.append(ShowcaseImages::dockImage(app.asset));
    // An application being started already gets the running mark, before it is in the set of open
    // ones.
    for (int i = 0; i < m_apps.size(); ++i)
        icons.append({ images[i] ? &*images[i] : nullptr, lights[i],
            m_openApps.contains(m_apps[i].id) || m_launching == m_apps[i].id });
    DesktopPanelPaint::paint(
        painter, shelfRect(), DesktopPanelPaint::Measures::forIconSize(m_metrics.baseIconSize), icons);
}
