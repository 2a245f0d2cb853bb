#pragma once

#include "core/SlotInventory.h"

#include <QString>

// Where the self-tests' step and verdict lines go: the program's log, or a test's list.
class SelfTestLog {
public:
    virtual ~SelfTestLog() = default;
    virtual void line(const QString& text) = 0;
};

// Nobody chose where the lines go: they still reach the program's log, marked as such.
class NullSelfTestLog final : public SelfTestLog, public NullRole {
public:
    void line(const QString& text) override;
};
