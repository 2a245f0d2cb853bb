#pragma once

#include <QString>
#include <memory>

// Pasting text into the focused application.
// Its owner's subsystem provides the real implementation; makeNull() does nothing and answers no.
class TextPaster {
public:
    virtual ~TextPaster() = default;
    virtual void pasteText(const QString& text) = 0;

    [[nodiscard]] static std::shared_ptr<TextPaster> makeNull();
};
