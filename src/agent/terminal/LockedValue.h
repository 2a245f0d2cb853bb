#pragma once

#include <mutex>

// A value every read and write of which takes the lock.
template <class T> class LockedValue final {
public:
    explicit LockedValue(T value = T())
        : m_value(std::move(value))
    {
    }
    LockedValue(const LockedValue&) = delete;
    LockedValue& operator=(const LockedValue&) = delete;

    [[nodiscard]] T value() const
    {
        std::lock_guard lock(m_lock);
        return m_value;
    }
    void setValue(T value)
    {
        std::lock_guard lock(m_lock);
        m_value = std::move(value);
    }

private:
    mutable std::mutex m_lock;
    T m_value;
};
