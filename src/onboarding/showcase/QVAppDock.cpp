#include "onboarding/showcase/QVAppDock.h"

#include "core/Localization.h"
#include "uikit/KitPaint.h"
#include "onboarding/showcase/ShowcaseImages.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {
constexpr double hoverResponse = 0.22, hoverDamping = 0.78, bounceResponse = 0.26, bounceDamping = 0.55;
constexpr double bounceLength = 0.22;
// Springs have settled well within this.
constexpr double settle = 1.2;
} // namespace

const QList<QVDockApp>& defaultDockApps()
{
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
    return std::max(baseIconSize * 0.16, 8.0);
}

double QVDockMetrics::padding() const
{
    return std::max(baseIconSize * 0.16, 10.0);
}

double QVDockMetrics::shelfRadius() const
{
    return std::max(baseIconSize * 0.4, 12.0);
}

QList<double> QVDockMetrics::dockScales(std::optional<double> hoverX, int count) const
{
    QList<double> scales(count, 1.0);
    if (!hoverX)
        return scales;
    const double b = baseIconSize, g = gap(), w = effectWidth;
    for (int j = 0; j < count; ++j) {
        const double c = b / 2 + (b + g) * j;
        if (c < *hoverX - w / 2 || c > *hoverX + w / 2)
            continue;
        const double phi = std::min((c - (*hoverX - w / 2)) / w * 2 * M_PI, 2 * M_PI);
        scales[j] = phi <= 0 ? 1.0 : 1 + (maxScale - 1) * (1 - std::cos(phi)) / 2;
    }
    return scales;
}

QList<double> QVDockMetrics::dockCenters(const QList<double>& scales) const
{
    QList<double> centres;
    double x = 0;
    for (double s : scales) {
        centres << x + baseIconSize * s / 2;
        x += baseIconSize * s + gap();
    }
    return centres;
}

double QVDockMetrics::rowWidth(const QList<double>& scales) const
{
    const QList<double> centres = dockCenters(scales);
    double right = 0;
    for (int i = 0; i < centres.size(); ++i)
        right = std::max(right, centres[i] + baseIconSize * scales[i] / 2);
    return right;
}

QVAppDock::QVAppDock(const QList<QVDockApp>& apps, const QSet<QString>& openApps, double baseIconSize, double maxScale,
    double effectWidth, std::function<void(const QString&)> onAppClick, QWidget* parent, Clock& clock,
    Scheduler& scheduler)
    : QWidget(parent)
    , m_apps(apps)
    , m_openApps(openApps)
    , m_metrics { baseIconSize, maxScale, effectWidth }
    , m_onAppClick(std::move(onAppClick))
    , m_clock(clock)
    , m_scheduler(scheduler)
    , m_scalesFrom(m_metrics.dockScales(std::nullopt, int(apps.size())))
    , m_ticker(new Showcase::VisibleTicker(this, clock, scheduler, [this] {
        // Only while a spring is still moving.
        if (now() - m_hoverChanged < settle || now() - m_bounceChanged < settle)
            update();
    }))
{
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QVAppDock::~QVAppDock()
{
    for (Scheduler::Token token : m_bounceEnds)
        m_scheduler.cancel(token);
}

double QVAppDock::now() const
{
    return double(m_clock.uptime().count()) / 1000.0;
}

QList<double> QVAppDock::shownScales() const
{
    const QList<double> target = m_metrics.dockScales(m_hoverX, int(m_apps.size()));
    const double k
        = m_hoverChanged < 0 ? 1.0 : Showcase::springProgress(now() - m_hoverChanged, hoverResponse, hoverDamping);
    QList<double> shown;
    for (int i = 0; i < target.size(); ++i)
        shown << std::max(0.5, m_scalesFrom.value(i, 1.0) + (target[i] - m_scalesFrom.value(i, 1.0)) * k);
    return shown;
}

QList<double> QVAppDock::shownLifts() const
{
    QList<double> lifts(m_apps.size(), 0.0);
    if (m_lastBounced.isEmpty() || m_bounceChanged < 0)
        return lifts;
    const double k = Showcase::springProgress(now() - m_bounceChanged, bounceResponse, bounceDamping);
    for (int i = 0; i < m_apps.size(); ++i) {
        if (m_apps[i].id == m_lastBounced)
            lifts[i] = m_metrics.jumpHeight() * (m_bounceUp ? k : 1 - k);
    }
    return lifts;
}

void QVAppDock::setHoverX(std::optional<double> x)
{
    if (x == m_hoverX)
        return;
    m_scalesFrom = shownScales();
    m_hoverX = x;
    m_hoverChanged = now();
    update();
}

void QVAppDock::click(const QString& id)
{
    m_bouncing = id;
    m_lastBounced = id;
    m_bounceUp = true;
    m_bounceChanged = now();
    auto token = std::make_shared<Scheduler::Token>(0);
    *token = m_scheduler.schedule(std::chrono::milliseconds(qint64(bounceLength * 1000)), [this, id, token] {
        m_bounceEnds.removeAll(*token);
        if (m_bouncing != id)
            return;
        m_bouncing.reset();
        m_bounceUp = false;
        m_bounceChanged = now();
        update();
    });
    m_bounceEnds << *token;
    update();
    if (m_onAppClick)
        m_onAppClick(id);
}

double QVAppDock::headroom() const
{
    return std::ceil(m_metrics.baseIconSize * (m_metrics.maxScale - 1) + m_metrics.jumpHeight());
}

QRectF QVAppDock::shelfRect() const
{
    const double p = m_metrics.padding();
    const double row = m_metrics.rowWidth(shownScales());
    const double shelfWidth = row + 2 * p;
    const double shelfHeight = m_metrics.baseIconSize + 2 * p;
    return QRectF((width() - shelfWidth) / 2, headroom(), shelfWidth, shelfHeight);
}

QSize QVAppDock::sizeHint() const
{
    const QList<double> rest(m_apps.size(), 1.0);
    // Room for the widest row (every icon near the pointer magnified) and the shadows below.
    const double widest = m_metrics.rowWidth(m_metrics.dockScales(m_metrics.rowWidth(rest) / 2, int(m_apps.size())));
    const double p = m_metrics.padding();
    return QSize(int(std::ceil(widest + 2 * p + 24)), int(std::ceil(headroom() + m_metrics.baseIconSize + 2 * p + 20)));
}

std::optional<QString> QVAppDock::appAt(const QPointF& point) const
{
    const QRectF shelf = shelfRect();
    const QList<double> scales = shownScales();
    const QList<double> centres = m_metrics.dockCenters(scales);
    const double rowLeft = shelf.left() + m_metrics.padding();
    const double baseline = shelf.top() + m_metrics.padding() + m_metrics.baseIconSize;
    for (int i = 0; i < m_apps.size(); ++i) {
        const double d = m_metrics.baseIconSize * scales[i];
        if (QRectF(rowLeft + centres[i] - d / 2, baseline - d, d, d).contains(point))
            return m_apps[i].id;
    }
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
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double b = m_metrics.baseIconSize;
    const QRectF shelf = shelfRect();
    const QPainterPath shelfPath = KitPaint::rounded(shelf, m_metrics.shelfRadius());
    KitPaint::shadow(
        painter, shelfPath, QColor(0, 0, 0, 102), std::max(b * 0.4, 16.0) / 2, QPointF(0, std::max(b * 0.1, 4.0)));
    KitPaint::shadow(
        painter, shelfPath, QColor(0, 0, 0, 77), std::max(b * 0.2, 8.0) / 2, QPointF(0, std::max(b * 0.05, 2.0)));
    KitPaint::fillAndStroke(painter, shelfPath, QColor(45, 45, 45, 191), QColor(255, 255, 255, 38), 1);

    const QList<double> scales = shownScales();
    const QList<double> lifts = shownLifts();
    const QList<double> centres = m_metrics.dockCenters(scales);
    const double rowLeft = shelf.left() + m_metrics.padding();
    const double baseline = shelf.top() + m_metrics.padding() + b;
    // Smaller icons first: a magnified one is drawn over its neighbours.
    QList<int> order;
    for (int i = 0; i < m_apps.size(); ++i)
        order << i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int c) { return scales[a] < scales[c]; });
    for (int i : order) {
        const double s = scales[i];
        const double d = b * s;
        const QRectF box(rowLeft + centres[i] - d / 2, baseline - d - lifts[i], d, d);
        const bool magnified = s > 1.2;
        const QPainterPath tile = KitPaint::rounded(box, 0.22 * d);
        KitPaint::shadow(painter, tile, QColor::fromRgbF(0, 0, 0, float((s - 1) * 0.15 + 0.2)),
            magnified ? std::max(b * 0.1, 4.0) / 2 : std::max(b * 0.06, 2.0) / 2,
            QPointF(0, magnified ? std::max(b * 0.05, 2.0) : std::max(b * 0.03, 1.0)));
        if (const auto image = ShowcaseImages::dockImage(m_apps[i].asset); image && !image->isNull()) {
            const QSizeF fitted = QSizeF(image->size()).scaled(box.size(), Qt::KeepAspectRatio);
            painter.drawImage(QRectF(box.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), *image);
        } else {
            painter.fillPath(tile, QColor(255, 255, 255, 31));
        }
        if (m_openApps.contains(m_apps[i].id)) {
            const double dot = std::max(b * 0.06, 3.0);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(255, 255, 255, 204));
            painter.drawEllipse(QPointF(box.center().x(), baseline + std::max(b * 0.07, 3.0)), dot / 2, dot / 2);
        }
    }
}
