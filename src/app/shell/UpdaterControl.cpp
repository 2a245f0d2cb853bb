/*
 * Backs makeNull() with an updater that has no version to offer and ignores each request; isBusy
 * is dropped without being called.
 */
#include "app/shell/UpdaterControl.h"

namespace {
class NullUpdaterControl final : public UpdaterControl {
public:
    void start(std::function<bool()> isBusy) override { Q_UNUSED(isBusy) }
    std::optional<QString> availableVersion() const override { return std::nullopt; }
    void offerAvailableUpdate() override { }
    void checkForUpdates() override { }
    void showWhatsNew() override { }
};
} // namespace

std::shared_ptr<UpdaterControl> UpdaterControl::makeNull()
{
    return std::make_shared<NullUpdaterControl>();
}
