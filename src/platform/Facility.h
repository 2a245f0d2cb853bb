#pragma once

#include <QString>

#include <memory>
#include <mutex>

// The shared instance of one platform facility (an interface type T). The loader installs the
// Linux or Null implementation at start-up; tests install fakes with ScopedFacility.
// T must provide a static `std::shared_ptr<T> makeNull()` used until something is installed.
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
    // Installs an implementation and returns the previous one.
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

// Installs an implementation for the guard's lifetime, then restores the previous one.
template <class T>
class ScopedFacility final {
public:
    explicit ScopedFacility(std::shared_ptr<T> implementation)
        : m_previous(Facility<T>::install(std::move(implementation)))
    {
    }
    ~ScopedFacility() { Facility<T>::install(std::move(m_previous)); }
    ScopedFacility(const ScopedFacility&) = delete;
    ScopedFacility& operator=(const ScopedFacility&) = delete;

private:
    std::shared_ptr<T> m_previous;
};

// The answer of a facility that cannot do its work here.
struct Unavailable {
    QString reason;
};
