/*
 * Supplies a history that is not there: launch or an account change only leaves a log line, no
 * sync is hooked up, and there is never a last text.
 */
#include "app/shell/HistoryHooks.h"

#include "platform/Log.h"

namespace {
class NullHistoryHooks final : public HistoryHooks {
public:
    void launchedOrAccountChanged() override
    {
        qv::log(QStringLiteral("cronologia: non disponibile, statistiche non aggiornate"));
    }
    void hookChangesToAudiosSync() override { }
    std::optional<QString> lastFinalText() const override { return std::nullopt; }
};

} // namespace

std::shared_ptr<HistoryHooks> HistoryHooks::makeNull()
{
    return std::make_shared<NullHistoryHooks>();
}
