#pragma once

#include <QString>

// Why a file could not be written, as the user is told it. The system's own words for it (the errno text,
// written in the desktop's language, or Qt's) are for the log: the interface says the cause in its own
// language.
namespace FileFault {

enum class Kind { diskFull, readOnly, denied, other };

// The cause behind an errno value; 0 and unknown values are other.
[[nodiscard]] Kind ofErrno(int code);
// The cause as a clause of the interface language ("the disk is full"), to fill into a sentence that says what
// failed.
[[nodiscard]] QString clause(Kind kind);
// What the user is told of an export (a file they chose to save) that failed: the cause where the disk gave one
// they can act on (full, read-only, no permission), else only that it failed.
[[nodiscard]] QString exportFailed(Kind kind);

} // namespace FileFault
