#pragma once

#include "onboarding/showcase/AgenticDemoTimeline.h"
#include "onboarding/showcase/ShowcaseTime.h"
#include "platform/Clock.h"

#include <QStringList>
#include <QWidget>

#include <optional>

class AgenticDemoView;

// Puts the film into a layout: a scene view whose steps reach the clock on the main queue.
namespace AgenticDemoRepresentable {
// A new scene of the frame size reporting to the clock; refreshed (frozen or running).
[[nodiscard]] AgenticDemoView* make(std::optional<double> frozenTime, AgenticDemoClock* clock, QWidget* parent,
    QSize frame = QSize(640, 400), Clock& time = Clock::system(), Scheduler& scheduler = Scheduler::main());
// Stores a different frozen time and refreshes; the same one changes nothing.
void update(AgenticDemoView* view, std::optional<double> frozenTime);
} // namespace AgenticDemoRepresentable

// The agent-mode explainer: the 16-second film, scaled to 512 × 320 with rounded corners and a
// shadow, above a legend of three numbered steps whose current one is highlighted.
class AgenticModeAnimation final : public QWidget {
    Q_OBJECT
public:
    explicit AgenticModeAnimation(
        QWidget* parent = nullptr, Clock& clock = Clock::system(), Scheduler& scheduler = Scheduler::main());

    struct LegendItem {
        int number = 1;
        QString text;
        bool active = false;
    };
    // The three legend items for a step, in the UI language.
    [[nodiscard]] static QList<LegendItem> legend(AgenticDemoTimeline::Step step);
    // The step the legend shows: the frozen moment's when one is set, else the clock's.
    [[nodiscard]] static AgenticDemoTimeline::Step shownStep(
        const std::optional<double>& frozen, AgenticDemoTimeline::Step clockStep);
    // How far an item is in its active look, s seconds after the step changed (ease-out, 0.2 s).
    [[nodiscard]] static double activeAmount(bool active, bool wasActive, double sinceChange);

    [[nodiscard]] AgenticDemoClock& clock() { return m_clock; }
    [[nodiscard]] AgenticDemoView& film() { return *m_film; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    [[nodiscard]] double legendHeight() const;
    [[nodiscard]] QRect filmRect() const;

    AgenticDemoClock m_clock;
    AgenticDemoView* m_film = nullptr;
    AgenticDemoTimeline::Step m_previousStep = AgenticDemoTimeline::Step::works;
    AgenticDemoTimeline::Step m_currentStep = AgenticDemoTimeline::Step::works;
    double m_stepChangedAt = -1;
    Showcase::VisibleTicker* m_legendTicker = nullptr;
};
