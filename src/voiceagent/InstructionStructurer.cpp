#include "voiceagent/InstructionStructurer.h"

#include "platform/Log.h"
#include "voiceagent/StructureClient.h"

namespace {
class ClientInstructionStructurer final : public InstructionStructurer {
public:
    // The client's own peers are read at each call: the token and the base may change while the program runs.
    [[nodiscard]] QString structure(const QString& text, const StructureContext& context) override
    {
        return StructureClient::structure(text, context);
    }
};
} // namespace

std::shared_ptr<InstructionStructurer> InstructionStructurer::production()
{
    return std::make_shared<ClientInstructionStructurer>();
}

QString NullInstructionStructurer::structure(const QString& text, const StructureContext&)
{
    qv::log(QStringLiteral("voce→AI: nessuna strutturazione collegata — testo come dettato"));
    return text;
}
