#include "core/DeveloperModes.h"

#include <mutex>

namespace {
class NullDeveloperModes final : public DeveloperModes {
public:
    bool drivesShortcut() const override { return false; }
};

std::mutex installedLock;

std::shared_ptr<const DeveloperModes>& installed()
{
    static std::shared_ptr<const DeveloperModes> modes = DeveloperModes::makeNull();
    return modes;
}
} // namespace

std::shared_ptr<const DeveloperModes> DeveloperModes::current()
{
    std::lock_guard guard(installedLock);
    return installed();
}

void DeveloperModes::install(std::shared_ptr<const DeveloperModes> modes)
{
    std::lock_guard guard(installedLock);
    installed() = modes ? std::move(modes) : makeNull();
}

std::shared_ptr<const DeveloperModes> DeveloperModes::makeNull()
{
    return std::make_shared<NullDeveloperModes>();
}
