/*
 * Opens a file read-only as a descriptor the caller must close.
 */
#pragma once
#include <fcntl.h>

namespace FileCalls {
inline int openInLayer(const char* path)
{
    return ::open(path, O_RDONLY | O_CLOEXEC);
}
} // namespace FileCalls
