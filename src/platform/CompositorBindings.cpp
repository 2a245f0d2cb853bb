/*
 * Supplies the compositor bindings used where there is no compositor to ask: names and paths come
 * back empty and the configuration as none, so callers need no null check.
 */
#include "platform/CompositorBindings.h"

namespace {
class NullCompositorBindings final : public CompositorBindings {
public:
    bool isAvailable() const override { return false; }
    QString compositorName() const override { return {}; }
    QString configPath() const override { return {}; }
    std::optional<QString> loadedConfig() override { return std::nullopt; }
    QString keyName(quint32) const override { return {}; }
};
} // namespace

std::shared_ptr<CompositorBindings> CompositorBindings::makeNull()
{
    return std::make_shared<NullCompositorBindings>();
}
