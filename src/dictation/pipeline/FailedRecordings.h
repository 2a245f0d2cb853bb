#pragma once

#include <QString>

#include <optional>

// Recordings whose conversion or recognition failed are kept where they are, in the temporary clips
// folder, so the dictation can be tried again; the launch purge of old temporary clips removes them.
namespace FailedRecordings {

// Keeps the file when it lies in the temporary clips folder; returns its path, none when it is gone.
std::optional<QString> keep(const QString& path);
// The most recent kept WAV, for a retry; none when there is none.
std::optional<QString> latest();

} // namespace FailedRecordings
