#pragma once

#include "core/SlotInventory.h"

#include <QString>

// How many bytes the file system of a folder has free, asked before an update is downloaded.
class FreeSpace {
public:
    virtual ~FreeSpace() = default;
    [[nodiscard]] virtual qint64 freeBytes(const QString& folder) const = 0;
};

// No answer: nothing free, so no update is downloaded; the log says so.
class NullFreeSpace final : public FreeSpace, public NullRole {
public:
    [[nodiscard]] qint64 freeBytes(const QString& folder) const override;
};
