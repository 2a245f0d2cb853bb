#pragma once

#include "overlay/ListeningLevel.h"

#include <functional>

// The level the home's views follow while it listens: the recorder's, or the one an onboarding step gives.
class HomeListeningLevel final : public ListeningLevel {
public:
    // None: the wave lies flat.
    void follow(std::function<float()> level) { m_level = std::move(level); }
    [[nodiscard]] float level() const override { return m_level ? m_level() : 0.0f; }

private:
    std::function<float()> m_level;
};
