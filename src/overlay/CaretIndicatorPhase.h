#pragma once

// What the caret indicator (or, without a caret, the pill and the bar) says about the dictation.
enum class CaretIndicatorPhase {
    listening,
    writing,
};
