/*
 * Supplies the self-tests used when no real ones are connected: each run only logs that fact,
 * without looking at its environment switch.
 */
#include "app/shell/SelfTests.h"

#include "core/SlotInventory.h"
#include "platform/Log.h"

namespace {
class NullSelfTests final : public SelfTests, public NullRole {
public:
    void runSoundSelfTest() override { qv::log(QStringLiteral("selftest suoni: nessun selftest collegato")); }
    void runHotkeySelfTest() override { qv::log(QStringLiteral("selftest tasti: nessun selftest collegato")); }
};
} // namespace

std::shared_ptr<SelfTests> SelfTests::makeNull()
{
    return std::make_shared<NullSelfTests>();
}
