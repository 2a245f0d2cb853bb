#pragma once

#include "voiceagent/ScreenReads.h"

#include <memory>

class Injector;

// The desktop's reads: the active window's title, the PRIMARY selection, the focused field's text before the caret,
// each through the facilities the injector uses at that moment (a hold of the sound self-test keeps the selection
// on its held text).
class DesktopScreenReads final : public ScreenReads {
public:
    explicit DesktopScreenReads(std::shared_ptr<const Injector> injector);

    [[nodiscard]] std::optional<QString> windowTitle() override;
    [[nodiscard]] std::optional<QString> selection() override;
    [[nodiscard]] std::optional<QString> textBeforeCaret() override;

    [[nodiscard]] const std::shared_ptr<const Injector>& injector() const { return m_injector; }

private:
    std::shared_ptr<const Injector> m_injector;
};
