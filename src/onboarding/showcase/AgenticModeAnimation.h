#pragma once

#include "onboarding/showcase/AgenticDemoTimeline.h"
#include "platform/Clock.h"
#include "uikit/ShowcaseTime.h"

#include <QRectF>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

class AgenticDemoView;
class NotchedScreen;
class UserDefaults;

// Puts the film into a layout: a scene view whose steps reach the clock on the main queue.
namespace AgenticDemoRepresentable {
// A new scene of the frame size reporting to the clock; refreshed (frozen or running).
[[nodiscard]] AgenticDemoView* make(std::optional<double> frozenTime, AgenticDemoClock* clock, QWidget* parent,
    QSize frame, const UserDefaults& defaults, Clock& time, Scheduler& scheduler);
// Stores a different frozen time and refreshes; the same one changes nothing.
void update(AgenticDemoView* view, std::optional<double> frozenTime);
} // namespace AgenticDemoRepresentable

// The agent-mode explainer: the 16-second film, scaled to 512 × 320 with rounded corners and a
// shadow, above a legend of three numbered steps whose current one is highlighted. In a narrower
// column the legend wraps its texts to the width given and the film shrinks only below 512. The legend speaks of
// the notch only where the screens have one (an empty screens role: its Null, none).
class AgenticModeAnimation final : public QWidget {
    Q_OBJECT
public:
    // defaults: the user's settings the film's colours follow (outlive the animation).
    AgenticModeAnimation(std::shared_ptr<const NotchedScreen> screens, QWidget* parent, const UserDefaults& defaults,
        Clock& clock, Scheduler& scheduler);

    struct LegendItem {
        int number = 1;
        QString text;
        bool active = false;
    };
    // The three legend items for a step, in the UI language; notchHome: a notch home exists to name.
    [[nodiscard]] static QList<LegendItem> legend(AgenticDemoTimeline::Step step, bool notchHome);
    // The step the legend shows: the frozen moment's when one is set, else the clock's.
    [[nodiscard]] static AgenticDemoTimeline::Step shownStep(
        const std::optional<double>& frozen, AgenticDemoTimeline::Step clockStep);
    // How far an item is in its active look, s seconds after the step changed (ease-out, 0.2 s).
    [[nodiscard]] static double activeAmount(bool active, bool wasActive, double sinceChange);

    [[nodiscard]] AgenticDemoClock& clock() { return m_clock; }
    [[nodiscard]] AgenticDemoView& film() { return *m_film; }
    // Where the parts lie at a width: the film, and the legend's left edge, top, width and height.
    struct Layout {
        QRectF film;
        double legendLeft = 0;
        double legendTop = 0;
        double legendWidth = 0;
        double legendHeight = 0;
    };
    [[nodiscard]] static Layout layoutFor(double width, bool notchHome);

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The tallest legend item, active or not, at a legend width, in the UI language.
    [[nodiscard]] static double legendHeight(double legendWidth, bool notchHome);
    [[nodiscard]] bool notchShown() const;

    std::shared_ptr<const NotchedScreen> m_screens;
    AgenticDemoClock m_clock;
    AgenticDemoView* m_film = nullptr;
    AgenticDemoTimeline::Step m_previousStep = AgenticDemoTimeline::Step::works;
    AgenticDemoTimeline::Step m_currentStep = AgenticDemoTimeline::Step::works;
    double m_stepChangedAt = -1;
    Showcase::VisibleTicker* m_legendTicker = nullptr;
};
