#pragma once

#include "platform/SyntheticTyper.h"

#include <QString>

#include <functional>

// Whether a window of this program holds the keyboard focus, as the windowing system last told the program (the
// application's activation): the one focus a client of a Wayland compositor is told of. The typers that cannot see
// which window has the focus ask it before each key, so that text meant for another application never lands in ours.
namespace OwnWindowFocus {

// A reading kept up to date from now on by the GUI application's state; none without a GUI application. Made on the
// main thread, read from any.
[[nodiscard]] std::function<bool()> follow();

// Asked before the next key of a typing: true, with the result's stop and error set, when the options' reading says a
// window of this program holds the focus (nothing sent yet: no receiver; else the focus moved there meanwhile).
[[nodiscard]] bool stopsBeforeNextKey(const SyntheticTyper::Options& options, SyntheticTyper::Result& result);

} // namespace OwnWindowFocus
