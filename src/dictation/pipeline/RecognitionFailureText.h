#pragma once

#include "engines/EngineError.h"

#include <QString>

// What the user is told of a recognition that failed, in the interface language: the engine's own words (a
// transport library's, in English) are for the log.
namespace RecognitionFailureText {

[[nodiscard]] QString forUser(const EngineError& error);

} // namespace RecognitionFailureText
