#pragma once

#include "agent/bridge/TerminalIdentity.h"

#include <QString>

#include <optional>

// Where an agent runs, built anew from its terminal identity for every operation.
struct TerminalTarget {
    std::optional<QString> program;
    std::optional<QString> sessionID;
    std::optional<QString> tmuxPane;
    std::optional<QString> tty; // always normalised to a device path
    std::optional<QString> pwd;
    std::optional<qint32> pid;
    std::optional<qint32> hostPID;
    std::optional<double> hostStart;
    std::optional<QString> tmuxSocket;
    bool operator==(const TerminalTarget&) const = default;

    TerminalTarget() = default;
    explicit TerminalTarget(const TerminalIdentity& identity);
};
