#pragma once

#include "core/FileFault.h"

#include <QString>

class AudioTools;

// Saving a dictation's archived audio (AAC in an m4a container) under a name the user chose. The
// file written is in the format its extension names, and it replaces the destination only once it
// is complete: it is written beside it and renamed over it.
namespace AudioExport {

enum class Method { copy, wav16kMono, transcode, unsupported };
struct Format {
    Method method = Method::unsupported;
    QString container; // ffmpeg's name, for transcode
    QString codec;
    bool operator==(const Format&) const = default;
};
// By the destination's extension, compared in lower case; m4a, mp4 and no extension keep the
// archive's bytes.
[[nodiscard]] Format formatFor(const QString& destination);

struct Result {
    bool ok = false;
    QString message; // why it failed in the system's words, for the log
    FileFault::Kind fault = FileFault::Kind::other; // the cause, for the user
};
// The user is told FileFault::exportFailed(fault); the system's words are for the log.

// Blocking (a conversion runs ffmpeg): not on the main thread.
[[nodiscard]] Result write(AudioTools& tools, const QString& archivedAudio, const QString& destination);

} // namespace AudioExport
