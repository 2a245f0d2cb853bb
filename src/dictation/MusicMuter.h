#pragma once

#include <QString>

// Silences the sound output while the microphone records and gives that same output its previous
// mute state back when the capture ends. The saved state is also kept in a file, so that after a
// crash the next launch unmutes what the dictation muted. Main thread only. Each call is given the desktop's
// output mute by its caller (the recorder port the start built over it).
class OutputMute;

namespace MusicMuter {

void muteOutputForDictation(OutputMute& mute);
void restoreOutputMute(OutputMute& mute);
// At launch: puts back a mute state left behind by a run that ended during a dictation (an output the user had
// muted stays muted). The saved state is dropped once put back or when its output is gone; it is kept, with a log
// line, while the sound server cannot be reached, so the next launch tries again.
void restoreAfterCrash(OutputMute& mute);
// Where the saved state is kept (the Application Support folder unless set, for tests).
void setStateFilePath(const QString& path);
[[nodiscard]] bool hasSavedState();

} // namespace MusicMuter
