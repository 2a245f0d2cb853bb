#pragma once

#include "update/FreeSpace.h"

// The file system's own answer for the folder.
class FileSystemFreeSpace final : public FreeSpace {
public:
    [[nodiscard]] qint64 freeBytes(const QString& folder) const override;
};
