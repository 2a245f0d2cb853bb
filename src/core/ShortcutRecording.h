#pragma once

// While a shortcut recorder records, the keys the user presses are the new shortcut, not commands: the
// dictation shortcut and the bare-Option hold are not live. Main thread; recorders may nest.
namespace ShortcutRecording {

void begin();
void end();
[[nodiscard]] bool active();

} // namespace ShortcutRecording
