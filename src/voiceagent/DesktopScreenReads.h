#pragma once

#include "voiceagent/ScreenReads.h"

#include <memory>

class FrontmostApplication;

// The desktop's reads: the active window's title, the PRIMARY selection, the focused field's text before the caret.
class DesktopScreenReads final : public ScreenReads {
public:
    explicit DesktopScreenReads(std::shared_ptr<FrontmostApplication> frontmost);

    [[nodiscard]] std::optional<QString> windowTitle() override;
    [[nodiscard]] std::optional<QString> selection() override;
    [[nodiscard]] std::optional<QString> textBeforeCaret() override;

private:
    std::shared_ptr<FrontmostApplication> m_frontmost;
};
