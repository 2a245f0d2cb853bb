/*
 * Supplies a focus source that never has a reading, which KeyboardFocusWatch::allowsNext takes as
 * leave to go on.
 */
#include "platform/KeyboardFocus.h"

namespace {
class NullKeyboardFocus final : public KeyboardFocus {
public:
    std::optional<Holder> holder() override { return std::nullopt; }
};
} // namespace

std::shared_ptr<KeyboardFocus> KeyboardFocus::makeNull()
{
    return std::make_shared<NullKeyboardFocus>();
}
