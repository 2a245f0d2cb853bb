/*
 * Supplies the Null object behind makeNull, which answers false whenever asked about the shortcut.
 */
#include "core/DeveloperModes.h"

namespace {
class NullDeveloperModes final : public DeveloperModes {
public:
    bool drivesShortcut() const override { return false; }
};
} // namespace

std::shared_ptr<const DeveloperModes> DeveloperModes::makeNull()
{
    return std::make_shared<NullDeveloperModes>();
}
