#include "app/shell/SelfTests.h"

namespace {
class NullSelfTests final : public SelfTests {
public:
    void runSoundSelfTest() override { }
};
} // namespace

std::shared_ptr<SelfTests> SelfTests::makeNull()
{
    return std::make_shared<NullSelfTests>();
}
