#pragma once

#include "core/NotchedScreen.h"

#include <atomic>

// Screens whose notch the test decides, read as it is at each question; the test may change it at any time.
class FakeNotchedScreen final : public NotchedScreen {
public:
    explicit FakeNotchedScreen(bool present = false)
        : m_present(present)
    {
    }

    [[nodiscard]] bool present() const override { return m_present; }
    void setPresent(bool present) { m_present = present; }

private:
    std::atomic<bool> m_present;
};
