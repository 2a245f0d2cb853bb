#pragma once

#include "dictation/pipeline/DictationUi.h"
#include "dictation/pipeline/PipelineHost.h"

#include <QObject>

// A pipeline host that shows nothing: the benchmarks time the pipeline, not the overlays.
class NullPipelineHost final : public QObject, public PipelineHost {
public:
    int pipelineToken() const override { return 1; }
    void setState(DictationState) override {}
    void showDictationError(const QString&) override {}
    void showDictationFailure(const QString&) override {}
    void countDelivery(const QString&, double) override {}
    DictationUi& ui() override { return m_ui; }

private:
    NullDictationUi m_ui;
};
