#pragma once

#include <QString>

#include <optional>

// The slow reads of the screen that enrich an instruction's context; each answers none when it cannot read.
class ScreenReads {
public:
    virtual ~ScreenReads() = default;
    [[nodiscard]] virtual std::optional<QString> windowTitle() = 0;
    [[nodiscard]] virtual std::optional<QString> selection() = 0;
    [[nodiscard]] virtual std::optional<QString> textBeforeCaret() = 0;
};
