#pragma once

#include "core/SlotInventory.h"

#include <QString>

// The running program as an install needs it at its end: its speech and language-model servers stopped (the shell
// owns them), then the installed program started once this one has ended, and this one ended.
class RunningProgram {
public:
    virtual ~RunningProgram() = default;
    virtual void stopEngines() = 0;
    // False when the installed program could not be started: this one keeps running.
    [[nodiscard]] virtual bool relaunch(const QString& executable) = 0;
};

// No program to act on: nothing is stopped or started, and the log says so.
class NullRunningProgram final : public RunningProgram, public NullRole {
public:
    void stopEngines() override;
    [[nodiscard]] bool relaunch(const QString& executable) override;
};
