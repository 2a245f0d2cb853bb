/*
 * Supplies the accessibility object that reports itself unavailable and knows no focused element,
 * so callers holding it need no null check.
 */
#include "platform/Accessibility.h"

namespace {
class NullAccessibility final : public Accessibility {
public:
    bool isAvailable() const override { return false; }
    QString unavailableReason() const override { return QStringLiteral("accessibilità (AT-SPI) non disponibile"); }
    std::optional<FocusedElement> focusedElement() override { return std::nullopt; }
};
} // namespace

std::shared_ptr<Accessibility> Accessibility::makeNull()
{
    return std::make_shared<NullAccessibility>();
}
