#pragma once

#include "overlay/CaretIndicatorPhase.h"

#include <QDateTime>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

// The indicator beside the text caret, as the home drives it. When no caret can be found it hands
// its phase and word count to the pill and the bar through its two fall-back signals.
// makeNull(): no indicator in this build; it never shows, so the pill keeps its waveform.
class CaretIndicatorControl : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CaretIndicatorControl)
public:
    CaretIndicatorControl() = default;
    ~CaretIndicatorControl() override = default;
    // A recording started: locate the caret, note its point and show the listening phase.
    // True when the indicator fell back (a phase shown without a caret rectangle).
    virtual bool showListening() = 0;
    // Transcription or cleanup: the writing phase, only when the indicator is showing.
    virtual void showWriting() = 0;
    virtual void hide() = 0;
    [[nodiscard]] virtual bool isShowing() const = 0;
    // The microphone level for the indicator's bars.
    virtual void setLevelProvider(std::function<float()> /*level*/) { }
    // The transcript's word count, shown in the writing phase only (beside the caret or in the pill).
    virtual void setWords(std::optional<int> /*words*/) { }

    [[nodiscard]] static std::shared_ptr<CaretIndicatorControl> makeNull();

Q_SIGNALS:
    // With a phase the pill shows it, counting from the date; with none the fall-back ends.
    void fellBack(std::optional<CaretIndicatorPhase> phase, const QDateTime& start);
    // The writing phase's word count while the pill stands in for the indicator.
    void fallbackWordsChanged(std::optional<int> words);
};
