#pragma once

#include "core/SlotInventory.h"

#include <QString>

// What the dictionary section shows and hands to the desktop outside its page. Main thread only.
class DictionaryDesktop {
public:
    virtual ~DictionaryDesktop() = default;
    // A success confirmation (a toast).
    virtual void confirm(const QString& text) = 0;
    // Puts a text on the clipboard.
    virtual void copy(const QString& text) = 0;
};

// No desktop: the confirmation is not shown and the clipboard keeps what it had.
class NullDictionaryDesktop final : public DictionaryDesktop, public NullRole {
public:
    void confirm(const QString& text) override;
    void copy(const QString& text) override;
};
