/*
 * Supplies an injector that discards the text it is asked to paste.
 */
#include "app/shell/Injector.h"

namespace {
class NullInjector final : public Injector {
public:
    void pasteText(const QString& text) override { Q_UNUSED(text) }
};
} // namespace

std::shared_ptr<Injector> Injector::makeNull()
{
    return std::make_shared<NullInjector>();
}
