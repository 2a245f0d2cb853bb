/*
 * Spells a state as its enumerator's own name.
 */
#pragma once

#include "dictation/DictationState.h"

#include <QString>

// A dictation state as the fakes' transcripts write it.
inline QString dictationStateName(DictationState state)
{
    switch (state) {
    case DictationState::idle:
        return QStringLiteral("idle");
    case DictationState::recording:
        return QStringLiteral("recording");
    case DictationState::transcribing:
        return QStringLiteral("transcribing");
    case DictationState::cleaning:
        return QStringLiteral("cleaning");
    case DictationState::typing:
        return QStringLiteral("typing");
    }
    // Reached only by a value outside the five cases; without a default label, compilers can warn
    // about an enumerator left out.
    return {};
}
