#pragma once

#include "core/SlotInventory.h"

#include <QString>

#include <memory>

class FrontmostApplication;
class InputMonitor;

// What the edit watch reads of the desktop: the keys, the application in front, whether the program is typing
// itself, and which applications send a message on Return. Main thread.
class EditWatchDesktop {
public:
    virtual ~EditWatchDesktop() = default;
    // The input monitor to listen to; none: the watch hears no key.
    [[nodiscard]] virtual std::shared_ptr<InputMonitor> input() = 0;
    // The front application; none: it is not checked.
    [[nodiscard]] virtual std::shared_ptr<FrontmostApplication> frontmost() = 0;
    // The program's own typing is under way: its keys are not the user's edits.
    [[nodiscard]] virtual bool programIsTyping() = 0;
    // Return in app sends what was typed (a message application or a terminal).
    [[nodiscard]] virtual bool submitsOnReturn(const QString& app) = 0;
};

// No desktop: no key is heard, so no watch sees an edit.
class NullEditWatchDesktop final : public EditWatchDesktop, public NullRole {
public:
    [[nodiscard]] std::shared_ptr<InputMonitor> input() override;
    [[nodiscard]] std::shared_ptr<FrontmostApplication> frontmost() override;
    [[nodiscard]] bool programIsTyping() override { return false; }
    [[nodiscard]] bool submitsOnReturn(const QString&) override { return false; }
};
