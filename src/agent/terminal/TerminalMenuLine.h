#pragma once

#include <QString>

// One numbered option line of an agent's menu as drawn in the terminal.
struct TerminalMenuLine {
    int index = 0; // the number printed, from 1
    QString label;
    bool highlighted = false;
    bool operator==(const TerminalMenuLine&) const = default;
};
