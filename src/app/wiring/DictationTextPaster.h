#pragma once

#include "app/shell/TextPaster.h"

#include <memory>
#include <optional>

class Injector;

// Pastes into the application in front, the way it pastes: the menu that asks has no target of its own.
// The terminals that bind nothing to Ctrl+Shift+V (the known terminals' selection-paste identities) get the text
// on the PRIMARY selection and Shift+Insert; every other application goes through the injector's paste.
class DictationTextPaster final : public TextPaster {
public:
    explicit DictationTextPaster(std::shared_ptr<Injector> injector);
    void pasteText(const QString& text) override;

    // By desktop-file id or window class, as the known terminals' table says.
    [[nodiscard]] static bool pastesPrimarySelection(const std::optional<QString>& appId);

    [[nodiscard]] const std::shared_ptr<Injector>& injector() const { return m_injector; }

private:
    bool pasteThroughPrimarySelection(const QString& text);

    std::shared_ptr<Injector> m_injector;
};
