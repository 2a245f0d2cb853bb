#pragma once

#include "core/AppContext.h"
#include "core/StyleTone.h"

#include <QDateTime>
#include <QString>

#include <optional>

// What the session control hands to one run of the pipeline at key release.
struct PipelineRun {
    QString clip;
    int token = 0;
    std::optional<QString> target;
    double duration = 0;
    AppContext context = AppContext::standard;
    bool emailMode = false;
    StyleCategory category = StyleCategory::other;
    std::optional<QString> agentSessionId; // the voice-to-agent plan: agent with this session, or off
    QDateTime releasedAt;
    std::optional<QString> textBeforeCaret;
};
