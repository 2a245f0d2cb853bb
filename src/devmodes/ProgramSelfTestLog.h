#pragma once

#include "devmodes/SelfTestLog.h"

// The program's log itself: each line goes there as it is.
class ProgramSelfTestLog final : public SelfTestLog {
public:
    void line(const QString& text) override;
};
