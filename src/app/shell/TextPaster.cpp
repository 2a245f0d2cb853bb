/*
 * Backs makeNull() with a paster that drops its text, so callers need no null check.
 */
#include "app/shell/TextPaster.h"

namespace {
class NullTextPaster final : public TextPaster {
public:
    void pasteText(const QString& text) override { Q_UNUSED(text) }
};
} // namespace

std::shared_ptr<TextPaster> TextPaster::makeNull()
{
    return std::make_shared<NullTextPaster>();
}
