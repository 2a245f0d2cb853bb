#pragma once

#include <chrono>

// Every time limit of the engines in one place; the engines' environment carries them, so a test can
// shorten the ones it exercises.
struct EngineTimeouts {
    using ms = std::chrono::milliseconds;
    // Cleanup.
    ms engineReadyWait{2000};       // the local server must be ready this soon for a dictation's cleanup
    ms styleSelfTestReadyWait{60000};
    ms streamWait{95000};           // a streamed cleanup ends after this, marked incomplete
    ms streamIdle{90000};           // a stream silent for this long fails
    ms llamaHealth{1000};
    ms llamaPoll{400};
    ms llamaChat{95000};
    ms serverLoadingGrace{120000};  // a server younger than this is never restarted
    ms ollamaGenerate{60000};  // the request fails, and is cancelled, after this
    ms ollamaWarmUp{10000};
    // Recognition.
    ms whisperHealth{1000};
    ms whisperPoll{300};
    ms whisperReady{30000};
    ms whisperReadyFast{3000};
    ms whisperRequest{125000};
    ms whisperRequestFast{20000};
    // A listening server that leaves two probes in a row this long unanswered while a dictation waits has
    // hung (a loading server refuses connections instead): it is replaced and the request sent again.
    ms whisperHangProbe{3000};
    ms whisperWatch{2000}; // between those probes while the request runs
    // The short silent request a new server gets once loaded: with voice-activity detection the model finds no
    // speech and answers at once, so a model that takes longer than this is dropped before the first dictation.
    ms whisperVadProbe{15000};
    ms cloudRecognition{14000};
    ms cloudRecognitionFast{8000};
    ms audioConversion{30000};
};
