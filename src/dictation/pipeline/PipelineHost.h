#pragma once

#include "dictation/pipeline/AppDelegateState.h"

#include <QString>

// The main-thread side a pipeline run reports to: the dictation state with its indicators, the
// messages, and the counters after a delivery. Every call arrives on the main thread.
class PipelineHost {
public:
    virtual ~PipelineHost() = default;
    // The capture generation now; a run whose token differs leaves the state alone.
    [[nodiscard]] virtual int pipelineToken() const = 0;
    // Sets the state and refreshes the status icon, the caret indicator and the overlay.
    virtual void setState(AppDelegateState state) = 0;
    // The overlay's refresh after a dictation.
    virtual void overlayRefresh() = 0;
    virtual void showDictationError(const QString& message) = 0;
    // The message of a dictation that failed (nothing was delivered), and the failure shown on the overlay.
    virtual void showDictationFailure(const QString& message) = 0;
    virtual void openAccessibilitySettings() = 0;
    virtual void setCaretWordCount(int words) = 0;
    // The per-dictation counters of a delivered dictation (dictation count, usage ping).
    virtual void countDelivery(const QString& finalText, double duration) = 0;
};
