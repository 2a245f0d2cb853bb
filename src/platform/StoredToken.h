#pragma once

#include <QString>

#include <memory>

// A text the platform layer keeps between starts in the program's settings; the shell says where.
class StoredToken {
public:
    virtual ~StoredToken() = default;
    // Empty when nothing was kept.
    [[nodiscard]] virtual QString read() const = 0;
    virtual void write(const QString& token) = 0;

    // Keeps nothing (logged): the next start begins afresh.
    [[nodiscard]] static std::shared_ptr<StoredToken> makeNull();
};
