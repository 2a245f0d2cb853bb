#pragma once

// The dictation state (AppDelegate::State): what the run is doing, as the status icon, the caret indicator
// and the overlay show it.
enum class AppDelegateState { idle, recording, transcribing, cleaning, typing };
