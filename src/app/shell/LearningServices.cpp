/*
 * Supplies learning services whose reviewer never starts, for callers that need an object.
 */
#include "app/shell/LearningServices.h"

namespace {
class NullLearningServices final : public LearningServices {
public:
    void startSelfImproveReviewer() override { }
};
} // namespace

std::shared_ptr<LearningServices> LearningServices::makeNull()
{
    return std::make_shared<NullLearningServices>();
}
