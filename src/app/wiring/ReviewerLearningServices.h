#pragma once

#include "app/shell/LearningServices.h"

class SelfImproveReviewer;

// The self-improvement reviewer of the learning subsystem.
class ReviewerLearningServices final : public LearningServices {
public:
    explicit ReviewerLearningServices(SelfImproveReviewer& reviewer);
    void startSelfImproveReviewer() override;

private:
    SelfImproveReviewer& m_reviewer;
    bool m_started = false;
};
