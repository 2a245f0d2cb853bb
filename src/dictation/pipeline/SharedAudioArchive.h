#pragma once

class AudioArchive;

// The archive of kept dictation audio the program's history uses, following the signed-in account.
[[nodiscard]] AudioArchive& sharedAudioArchive();
