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
// What the user is told of a failed export, in the interface language: the cause where the disk gave one the user
// can act on (full, read-only, no permission), else only that it failed; the system's words are for the log.
[[nodiscard]] QString failureText(const Result& result);

// Blocking (a conversion runs ffmpeg): not on the main thread.
[[nodiscard]] Result write(AudioTools& tools, const QString& archivedAudio, const QString& destination);

} // namespace AudioExport
