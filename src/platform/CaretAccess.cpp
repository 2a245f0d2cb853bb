/*
 * Provides a CaretAccess for when accessibility cannot be used: it finds no application and no
 * focused element, and enableFullTree does nothing and returns no value.
 */
#include "platform/CaretAccess.h"

namespace {
class NullCaretAccess final : public CaretAccess {
public:
    bool isAvailable() const override { return false; }
    QString unavailableReason() const override { return QStringLiteral("accessibilità (AT-SPI) non disponibile"); }
    std::optional<Application> frontmostApplication() override { return std::nullopt; }
    std::unique_ptr<Element> focusedElement() override { return nullptr; }
    std::optional<std::pair<int, int>> enableFullTree(qint64) override { return std::nullopt; }
};
} // namespace

std::shared_ptr<CaretAccess> CaretAccess::makeNull()
{
    return std::make_shared<NullCaretAccess>();
}
