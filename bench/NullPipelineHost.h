#pragma once

#include "dictation/pipeline/PipelineHost.h"

#include <QObject>

// A pipeline host that shows nothing: the benchmarks time the pipeline, not the overlays.
class NullPipelineHost final : public QObject, public PipelineHost {
public:
    int pipelineToken() const override { return 1; }
    void setState(AppDelegateState) override {}
    void overlayRefresh() override {}
    void showDictationError(const QString&) override {}
    void showDictationFailure(const QString&) override {}
    void openAccessibilitySettings() override {}
    void setCaretWordCount(int) override {}
    void countDelivery(const QString&, double) override {}
    void showDictating() override {}
    void showStatusWarning(const QString&, const QString&) override {}
    void showDictationFailed() override {}
    void playSound(const QString&, const QString&) override {}
    void showSignInCard() override {}
    void showWelcomeCard() override {}
    void shakeAgentCard() override {}
    void openSettings() override {}
    void hideCaretIndicator() override {}
};
