#pragma once

#include <memory>

// The self-improvement reviewer.
// Its owner's subsystem provides the real implementation; makeNull() does nothing and answers no.
class LearningServices {
public:
    virtual ~LearningServices() = default;
    virtual void startSelfImproveReviewer() = 0;

    [[nodiscard]] static std::shared_ptr<LearningServices> makeNull();
};
