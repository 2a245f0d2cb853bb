/*
 * Builds an implementation that calls itself unavailable and finds no application, so its holder
 * needs no null check; frontmostFrame keeps the base class's empty answer.
 */
#include "platform/FrontmostApplication.h"

namespace {
class NullFrontmostApplication final : public FrontmostApplication {
public:
    bool isAvailable() const override { return false; }
    QString unavailableReason() const override
    {
        return QStringLiteral("applicazione in primo piano non leggibile senza X11");
    }
    std::optional<ApplicationIdentity> frontmost() override { return std::nullopt; }
};
} // namespace

std::shared_ptr<FrontmostApplication> FrontmostApplication::makeNull()
{
    return std::make_shared<NullFrontmostApplication>();
}
