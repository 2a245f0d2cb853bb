#pragma once

#include <QString>

// Why a file operation failed: the system's words for it (for the log) and the errno of the call that failed
// (0 when none said), from which the interface names the cause in its own language.
struct FileError {
    QString text;
    int code = 0;
};
