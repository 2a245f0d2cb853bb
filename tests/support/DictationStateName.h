#pragma once

#include "dictation/pipeline/AppDelegateState.h"

#include <QString>

// A dictation state as the fakes' transcripts write it.
inline QString dictationStateName(AppDelegateState state)
{
    switch (state) {
    case AppDelegateState::idle:
        return QStringLiteral("idle");
    case AppDelegateState::recording:
        return QStringLiteral("recording");
    case AppDelegateState::transcribing:
        return QStringLiteral("transcribing");
    case AppDelegateState::cleaning:
        return QStringLiteral("cleaning");
    case AppDelegateState::typing:
        return QStringLiteral("typing");
    }
    return {};
}
