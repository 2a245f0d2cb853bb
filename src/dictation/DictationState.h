#pragma once

// What a dictation is doing, as the status icon, the caret indicator and the overlay show it.
enum class DictationState { idle, recording, transcribing, cleaning, typing };

// Where the caret indicator shows a dictation that is recording: nowhere (switched off), at the caret, or in the
// pill in its place (no caret found).
enum class CaretIndicatorPlace { none, caret, pill };
