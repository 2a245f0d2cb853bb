/*
 * Supplies a token store with nothing behind it: a read logs and returns an empty text, a write
 * logs and drops its argument, so neither can fail.
 */
#include "platform/StoredToken.h"

#include "platform/Log.h"

namespace {
class NullStoredToken final : public StoredToken {
public:
    [[nodiscard]] QString read() const override
    {
        qv::log(QStringLiteral("token conservato: nessun posto collegato, si parte da capo"));
        return {};
    }
    void write(const QString&) override
    {
        qv::log(QStringLiteral("token conservato: nessun posto collegato, il token non resta"));
    }
};
} // namespace

std::shared_ptr<StoredToken> StoredToken::makeNull()
{
    return std::make_shared<NullStoredToken>();
}
