#pragma once

#include <QString>

#include <functional>

// A text the platform layer keeps between starts in the program's settings; the shell says where. Either
// function may be empty: nothing is then kept, and the next start begins afresh.
struct StoredToken {
    std::function<QString()> read;
    std::function<void(const QString&)> write;
};
