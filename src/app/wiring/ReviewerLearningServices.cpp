#include "app/wiring/ReviewerLearningServices.h"

#include "learning/SelfImproveReviewer.h"

ReviewerLearningServices::ReviewerLearningServices(std::shared_ptr<SelfImproveReviewer> reviewer)
    : m_reviewer(std::move(reviewer))
{
}

void ReviewerLearningServices::startSelfImproveReviewer()
{
    // Once per run: a second start would add a second hourly timer.
    if (m_started)
        return;
    m_started = true;
    m_reviewer->start();
}
