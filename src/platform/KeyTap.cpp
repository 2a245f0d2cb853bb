/*
 * Supplies a key filter that does nothing: it reports itself unavailable, gives the missing X
 * server as the reason, and refuses every install, dropping the handler uncalled.
 */
#include "platform/KeyTap.h"

namespace {
class NullKeyTap final : public KeyTap {
public:
    bool isAvailable() const override { return false; }
    QString unavailableReason() const override
    {
        return QStringLiteral("nessun server X: i tasti globali non si possono filtrare");
    }
    bool install(Handler) override { return false; }
    void remove() override { }
    bool isInstalled() const override { return false; }
};
} // namespace

std::shared_ptr<KeyTap> KeyTap::makeNull()
{
    return std::make_shared<NullKeyTap>();
}
