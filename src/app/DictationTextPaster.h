#pragma once

#include "app/TextPaster.h"

// Pastes through the dictation subsystem's injector into whatever application has the focus.
class DictationTextPaster final : public TextPaster {
public:
    void pasteText(const QString& text) override;
};
