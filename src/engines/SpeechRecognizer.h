#pragma once

#include "engines/EngineError.h"

#include <QString>

#include <memory>

class EngineEnvironment;

// The single entry point from a recorded clip to raw text: the cloud endpoint when signed in and
// the clip is small enough, else the local server; a failed cloud request may fall back locally.
namespace SpeechRecognizer {
constexpr qsizetype cloudClipLimit = 20971520;
RecognitionResult transcribe(
    const std::shared_ptr<const EngineEnvironment>& environment, const QString& clipPath, bool fast = false);
} // namespace SpeechRecognizer
