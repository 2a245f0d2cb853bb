#pragma once
// The planted tree's facilities, as the program's: installed once, looked up by type.
#include <memory>
#include <mutex>

template <class T>
class Facility final {
public:
    static std::shared_ptr<T> get()
    {
        std::lock_guard lock(mutex());
        auto& current = slot();
        if (!current)
            current = T::makeNull();
        return current;
    }
    static std::shared_ptr<T> install(std::shared_ptr<T> implementation)
    {
        std::lock_guard lock(mutex());
        auto previous = std::move(slot());
        slot() = std::move(implementation);
        return previous;
    }

private:
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static std::shared_ptr<T>& slot()
    {
        static std::shared_ptr<T> s;
        return s;
    }
};

struct KeyTap {
    static std::shared_ptr<KeyTap> makeNull() { return std::make_shared<KeyTap>(); }
    bool installed = false;
};
// An alias that hides the look-up's spelling.
using KeyTaps = Facility<KeyTap>;
