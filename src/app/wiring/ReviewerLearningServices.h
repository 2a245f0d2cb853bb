/*
 * Wraps a shared reviewer so that the shell can start it through LearningServices.
 */
#pragma once

#include "app/shell/LearningServices.h"

#include <memory>

class SelfImproveReviewer;

// The self-improvement reviewer of the learning subsystem.
class ReviewerLearningServices final : public LearningServices {
public:
    explicit ReviewerLearningServices(std::shared_ptr<SelfImproveReviewer> reviewer);
    void startSelfImproveReviewer() override;
    [[nodiscard]] SelfImproveReviewer& reviewer() const { return *m_reviewer; }

private:
    std::shared_ptr<SelfImproveReviewer> m_reviewer;
    // Set before the reviewer starts and not reset, so later calls return early.
    bool m_started = false;
};
