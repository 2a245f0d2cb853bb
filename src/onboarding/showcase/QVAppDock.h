#pragma once

#include "onboarding/showcase/ShowcaseTime.h"
#include "platform/Clock.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

// One application of the miniature dock: stable id, hover-tip name, dock-icon image name.
struct QVDockApp {
    QString id;
    QString name;
    QString asset;
    bool operator==(const QVDockApp&) const = default;
};

// The six applications of the onboarding's dock, made once (the notes entry keeps the language of
// its first use).
[[nodiscard]] const QList<QVDockApp>& defaultDockApps();

// The dock's measures and magnification, pure.
struct QVDockMetrics {
    double baseIconSize = 54;
    double maxScale = 1.8;
    double effectWidth = 300;

    [[nodiscard]] double gap() const;
    [[nodiscard]] double padding() const;
    [[nodiscard]] double shelfRadius() const;
    [[nodiscard]] double jumpHeight() const { return 0.18 * baseIconSize; }
    // One scale per icon for a pointer position along the row (none: every scale 1).
    [[nodiscard]] QList<double> dockScales(std::optional<double> hoverX, int count) const;
    // The horizontal centre of each icon for those scales.
    [[nodiscard]] QList<double> dockCenters(const QList<double>& scales) const;
    // The row's width for those scales.
    [[nodiscard]] double rowWidth(const QList<double>& scales) const;
};

// A miniature application dock: a translucent shelf of icons that magnify under the pointer in a
// bell-shaped wave and jump when clicked; applications marked open carry a dot.
class QVAppDock final : public QWidget {
    Q_OBJECT
public:
    explicit QVAppDock(const QList<QVDockApp>& apps = defaultDockApps(), const QSet<QString>& openApps = {},
        double baseIconSize = 54, double maxScale = 1.8, double effectWidth = 300,
        std::function<void(const QString&)> onAppClick = {}, QWidget* parent = nullptr, Clock& clock = Clock::system(),
        Scheduler& scheduler = Scheduler::main());
    ~QVAppDock() override;

    [[nodiscard]] const QVDockMetrics& metrics() const { return m_metrics; }
    [[nodiscard]] std::optional<double> hoverX() const { return m_hoverX; }
    [[nodiscard]] std::optional<QString> bouncing() const { return m_bouncing; }
    // The scales shown now, on their way (spring) to those of the pointer.
    [[nodiscard]] QList<double> shownScales() const;
    // How far each icon is lifted now.
    [[nodiscard]] QList<double> shownLifts() const;
    // The pointer along the row (the padding taken off), or none when it left.
    void setHoverX(std::optional<double> x);
    // A click on the icon: it jumps, the handler hears at once, the jump ends 0.22 s later unless
    // another icon was clicked meanwhile.
    void click(const QString& id);
    // The icon under a point of the widget; none between icons.
    [[nodiscard]] std::optional<QString> appAt(const QPointF& point) const;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    [[nodiscard]] double now() const;
    [[nodiscard]] QRectF shelfRect() const;
    [[nodiscard]] double headroom() const;

    QList<QVDockApp> m_apps;
    QSet<QString> m_openApps;
    QVDockMetrics m_metrics;
    std::function<void(const QString&)> m_onAppClick;
    std::optional<double> m_hoverX;
    std::optional<QString> m_bouncing;
    Clock& m_clock;
    Scheduler& m_scheduler;
    QList<double> m_scalesFrom;
    double m_hoverChanged = -1;
    QString m_lastBounced;
    double m_bounceChanged = -1;
    bool m_bounceUp = false;
    // Pending ends of jumps, cancelled with the dock.
    QList<Scheduler::Token> m_bounceEnds;
    Showcase::VisibleTicker* m_ticker;
};
