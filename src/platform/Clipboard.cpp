#include "platform/Clipboard.h"

namespace {
class NullClipboard final : public Clipboard {
public:
    bool isAvailable() const override { return false; }
    QString unavailableReason() const override
    {
        return QStringLiteral("appunti di sistema non disponibili senza X11");
    }
    std::optional<Snapshot> snapshot() override { return std::nullopt; }
    std::optional<QString> text() override { return std::nullopt; }
    std::optional<quint64> setText(const QString&) override { return std::nullopt; }
    bool restore(const Snapshot&) override { return false; }
    quint64 changeCount() const override { return 0; }
};
} // namespace

std::shared_ptr<Clipboard> Clipboard::makeNull()
{
    return std::make_shared<NullClipboard>();
}
