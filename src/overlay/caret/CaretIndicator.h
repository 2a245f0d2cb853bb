#pragma once

#include "overlay/CaretIndicatorPhase.h"
#include "overlay/caret/CaretFontChoice.h"
#include "overlay/caret/CaretIndicatorModel.h"
#include "overlay/caret/CaretLocator.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <QObject>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>

class CaretIndicatorView;
class NonActivatingPanel;
class UserDefaults;

// The indicator beside the text caret while the user dictates: level bars, the phase and the
// word count. Without a caret it stays hidden and hands the phase to the pill or the bar
// (fellBack). Created once by the delegate; main thread only.
class CaretIndicator final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CaretIndicator)
public:
    // defaults: the user's settings it follows (outlives it).
    CaretIndicator(const UserDefaults& defaults, Clock& clock, Scheduler& scheduler);
    ~CaretIndicator() override;

    // The microphone level for the bars of the listening phase.
    void setLevelProvider(std::function<float()> level) { m_levelProvider = std::move(level); }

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

Q_SIGNALS:
    // With a phase the pill shows it, counting from the date; with none the fall-back ends.
    void fellBack(std::optional<CaretIndicatorPhase> phase, const QDateTime& start);
    // The writing phase's word count while the pill stands in for the indicator.
    void fallbackWordsChanged(std::optional<int> words);

private:
    void showCaretIndicator(const std::optional<QRectF>& rect, CaretIndicatorPhase phase);
    void ensurePanel();
    // What the panel beside the caret says and its size on the screen, for whoever reads the log.
    void logShown() const;

    const UserDefaults& m_defaults;
    Clock& m_clock;
    Scheduler& m_scheduler;
    std::function<float()> m_levelProvider;
    CaretIndicatorModel m_model;
    std::unique_ptr<NonActivatingPanel> m_panel;
    CaretIndicatorView* m_view = nullptr;
    bool m_barsOnly = false;
    std::optional<double> m_lineHeightHint;
    std::optional<CaretFontChoice> m_fontChoice;
};
