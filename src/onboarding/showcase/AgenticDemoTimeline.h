#pragma once

#include <QObject>

#include <optional>

// The time base of the agent-mode film: its three steps, the step of any moment of the 16-second
// loop, and the still moment the screenshot mode asks for.
namespace AgenticDemoTimeline {

enum class Step { works = 0, notch = 1, reply = 2 };
inline constexpr double loopLength = 16.0;

// 0…2; any other value gives none.
[[nodiscard]] std::optional<Step> stepFromRaw(int raw);
[[nodiscard]] Step step(double t);

// When set, every explainer shows the still frame of that moment. Only the screenshot mode sets it.
[[nodiscard]] std::optional<double> frozenTime();
void setFrozenTime(std::optional<double> t);

} // namespace AgenticDemoTimeline

// The step the running film last reported; written on the main thread only.
class AgenticDemoClock final : public QObject {
    Q_OBJECT
public:
    explicit AgenticDemoClock(QObject* parent = nullptr)
        : QObject(parent)
    {
    }
    [[nodiscard]] AgenticDemoTimeline::Step step() const { return m_step; }
    void setStep(AgenticDemoTimeline::Step step)
    {
        if (step == m_step)
            return;
        m_step = step;
        Q_EMIT stepChanged(step);
    }

Q_SIGNALS:
    void stepChanged(AgenticDemoTimeline::Step step);

private:
    AgenticDemoTimeline::Step m_step = AgenticDemoTimeline::Step::works;
};
