#pragma once

#include "overlay/CaretIndicatorPhase.h"

#include <QDateTime>

#include <functional>
#include <memory>
#include <optional>

// The indicator beside the text caret, as the home drives it. When no caret can be found it hands
// its phase and word count to the pill and the bar through the two fall-back callbacks.
// makeNull(): no indicator in this build; it never shows, so the pill keeps its waveform.
class CaretIndicatorControl {
public:
    virtual ~CaretIndicatorControl() = default;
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

    std::function<void(std::optional<CaretIndicatorPhase>, QDateTime)> onFallback;
    std::function<void(std::optional<int>)> onFallbackWords;

    [[nodiscard]] static std::shared_ptr<CaretIndicatorControl> makeNull();
};
