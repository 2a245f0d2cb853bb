#include "app/HistoryHooks.h"

namespace {
class NullHistoryHooks final : public HistoryHooks {
public:
    void warmUpLifetimeStats() override { }
    void startLifetimePull() override { }
    void hookChangesToAudiosSync() override { }
    std::optional<QString> lastFinalText() const override { return std::nullopt; }
};
} // namespace

std::shared_ptr<HistoryHooks> HistoryHooks::makeNull()
{
    return std::make_shared<NullHistoryHooks>();
}
