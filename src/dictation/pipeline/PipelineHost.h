#pragma once

#include "dictation/DictationState.h"

#include <QString>

class DictationUi;

// The main-thread side a pipeline run reports to: the session that started it. It holds the run's token,
// notes each state the run sets and hands it to the screen, turns the run's messages into what the user sees
// and hears, and counts a delivered dictation.
class PipelineHost {
public:
    virtual ~PipelineHost() = default;
    // The capture generation now; a run whose token differs leaves the state alone.
    [[nodiscard]] virtual int pipelineToken() const = 0;
    virtual void setState(DictationState state) = 0;
    virtual void showDictationError(const QString& message) = 0;
    // The message of a dictation that failed (nothing was delivered), and the failure shown on the overlay.
    virtual void showDictationFailure(const QString& message) = 0;
    // The per-dictation counters of a delivered dictation (dictation count, usage ping).
    virtual void countDelivery(const QString& finalText, double duration) = 0;
    // The screen the run's other calls go to (the overlay's refresh, the word count, the accessibility
    // explanation).
    [[nodiscard]] virtual DictationUi& ui() = 0;
};
