#pragma once

#include "platform/Clock.h"
#include "uikit/ShowcaseTime.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

class KitItemKey;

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

// The panel's measures, pure: a row of icons after the applications launcher, at one size.
struct QVDockMetrics {
    double baseIconSize = 54;

    [[nodiscard]] double gap() const;
    [[nodiscard]] double padding() const;
    [[nodiscard]] double shelfRadius() const;
    // The running mark under an open application's icon.
    [[nodiscard]] double indicatorWidth() const { return 0.3 * baseIconSize; }
    // The horizontal centre of each icon along the row; the launcher takes the first place.
    [[nodiscard]] QList<double> dockCenters(int count) const;
    // The row's width, the launcher included.
    [[nodiscard]] double rowWidth(int count) const;
};

// A miniature desktop panel as Linux desktops draw one: a dark bar with the applications launcher and the
// favourite applications at one size; the one under the pointer is lit and named, a click lights it while it
// starts, and open applications carry a short bar beneath.
// Given an action for its clicks, each icon is a button for the keyboard and screen readers too (a key laid over it,
// named by its application); without one it only shows.
class QVAppDock final : public QWidget {
    Q_OBJECT
public:
    QVAppDock(const QList<QVDockApp>& apps, const QSet<QString>& openApps, double baseIconSize,
        std::function<void(const QString&)> onAppClick, QWidget* parent, Clock& clock, Scheduler& scheduler);
    ~QVAppDock() override;

    [[nodiscard]] const QVDockMetrics& metrics() const { return m_metrics; }
    [[nodiscard]] std::optional<double> hoverX() const { return m_hoverX; }
    // The application being started by a click, lit until it has.
    [[nodiscard]] std::optional<QString> launching() const { return m_launching; }
    // The application under the pointer.
    [[nodiscard]] std::optional<QString> hovered() const;
    // How lit each icon is now (0 to 1): the hovered one fades in, a starting one glows brighter.
    [[nodiscard]] QList<double> shownHighlights() const;
    // The pointer along the row (the padding taken off), or none when it left.
    void setHoverX(std::optional<double> x);
    // A click on the icon: it lights, the handler hears at once, the light goes 0.22 s later unless another
    // icon was clicked meanwhile.
    void click(const QString& id);
    // The icon under a point of the widget; none between icons and on the launcher.
    [[nodiscard]] std::optional<QString> appAt(const QPointF& point) const;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void placeKeys();
    QList<KitItemKey*> m_keys;
    [[nodiscard]] double now() const;
    [[nodiscard]] QRectF shelfRect() const;
    [[nodiscard]] QRectF iconBox(int index) const;

    QList<QVDockApp> m_apps;
    QSet<QString> m_openApps;
    QVDockMetrics m_metrics;
    std::function<void(const QString&)> m_onAppClick;
    std::optional<double> m_hoverX;
    std::optional<QString> m_launching;
    Clock& m_clock;
    Scheduler& m_scheduler;
    double m_hoverChanged = -1;
    double m_launchChanged = -1;
    // Pending ends of launches, cancelled with the panel.
    QList<Scheduler::Token> m_launchEnds;
    Showcase::VisibleTicker* m_ticker;
};
