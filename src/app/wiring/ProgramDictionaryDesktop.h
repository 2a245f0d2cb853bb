#pragma once

#include "personalization/sections/DictionaryDesktop.h"

// The program's toasts and the desktop's clipboard.
class ProgramDictionaryDesktop final : public DictionaryDesktop {
public:
    void confirm(const QString& text) override;
    void copy(const QString& text) override;
};
