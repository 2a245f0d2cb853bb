#pragma once

// The screenshot mode: the icon sheet and the overlay shots when their folders are given, then the
// scenes into QUENVALE_UI_SHOTS, one group (QUENVALE_UI_SHOTS_ONLY) or all of them, in a private
// world with the demo account. The number of files that could not be written; the process must fail
// on any. An interruption ends the process between two shots.
namespace ScreenshotMode {

int run();

} // namespace ScreenshotMode
