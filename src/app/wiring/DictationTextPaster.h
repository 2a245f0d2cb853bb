#pragma once

#include "app/shell/TextPaster.h"

#include <memory>
#include <optional>

class Injector;

// Pastes into the application in front, the way it pastes: the menu that asks has no target of its own.
// Terminals of the xterm family bind nothing to Ctrl+Shift+V: they get the text on the PRIMARY
// selection and Shift+Insert; every other application goes through the injector's paste.
class DictationTextPaster final : public TextPaster {
public:
    explicit DictationTextPaster(std::shared_ptr<Injector> injector);
    void pasteText(const QString& text) override;

    // xterm, uxterm, rxvt and urxvt (by desktop-file id or lower-cased window class).
    [[nodiscard]] static bool pastesPrimarySelection(const std::optional<QString>& appId);

    [[nodiscard]] const std::shared_ptr<Injector>& injector() const { return m_injector; }

private:
    bool pasteThroughPrimarySelection(const QString& text);

    std::shared_ptr<Injector> m_injector;
};
