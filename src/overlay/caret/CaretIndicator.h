#pragma once

#include "overlay/CaretIndicatorPhase.h"
#include "overlay/caret/CaretFontChoice.h"
#include "overlay/caret/CaretIndicatorModel.h"
#include "overlay/caret/CaretLocator.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>

class CaretIndicatorView;
class NonActivatingPanel;

// The indicator beside the text caret while the user dictates: level bars, the phase and the
// word count. Without a caret it stays hidden and hands the phase to the pill or the bar
// (onFallback). Created once by the delegate; main thread only.
class CaretIndicator final {
public:
    explicit CaretIndicator(Clock& clock = Clock::system(), Scheduler& scheduler = Scheduler::main());
    ~CaretIndicator();
    CaretIndicator(const CaretIndicator&) = delete;
    CaretIndicator& operator=(const CaretIndicator&) = delete;

    std::function<float()> levelProvider;
    // With a phase the pill shows it, counting from the date; with none the fall-back ends.
    std::function<void(std::optional<CaretIndicatorPhase>, const QDateTime&)> onFallback;
    std::function<void(std::optional<int>)> onFallbackWords;

    // A recording started: when the user's "caretIndicator" setting is on, locates the caret and
    // shows the listening phase beside it; when it is off, nothing is read through the
    // accessibility layer at all. False when the setting is off.
    bool showWhileRecording(const std::function<CaretLocator::CaretDiagnosis()>& locate);
    void update(CaretIndicatorPhase phase, const CaretPlacement& placement);
    // Transcribing and cleaning: a shown indicator (or fall-back) moves to the writing phase.
    void enterWriting();
    void hide();
    // Only in the writing phase.
    void setWords(std::optional<int> words);

    [[nodiscard]] const CaretIndicatorModel& model() const { return m_model; }
    [[nodiscard]] bool isShown() const;
    [[nodiscard]] NonActivatingPanel* panel() const { return m_panel.get(); }
    [[nodiscard]] CaretIndicatorView* view() const { return m_view; }

private:
    void showCaretIndicator(const std::optional<QRectF>& rect, CaretIndicatorPhase phase);
    void ensurePanel();
    // What the panel beside the caret says and its size on the screen, for whoever reads the log.
    void logShown() const;

    Clock& m_clock;
    Scheduler& m_scheduler;
    CaretIndicatorModel m_model;
    std::unique_ptr<NonActivatingPanel> m_panel;
    CaretIndicatorView* m_view = nullptr;
    bool m_barsOnly = false;
    std::optional<double> m_lineHeightHint;
    std::optional<CaretFontChoice> m_fontChoice;
};
