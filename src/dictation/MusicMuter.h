#pragma once

#include <QString>

// Silences the sound output while the microphone records and gives that same output its previous
// mute state back when the capture ends. The saved state is also kept in a file, so that after a
// crash the next launch unmutes what the dictation muted. Main thread only.
namespace MusicMuter {

void muteOutputForDictation();
void restoreOutputMute();
// At launch: puts back a mute state left behind by a run that ended during a dictation.
void restoreAfterCrash();
// Where the saved state is kept (the Application Support folder unless set, for tests).
void setStateFilePath(const QString& path);
[[nodiscard]] bool hasSavedState();

} // namespace MusicMuter
