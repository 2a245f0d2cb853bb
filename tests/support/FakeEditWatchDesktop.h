#pragma once

#include "learning/EditWatchDesktop.h"
#include "platform/FrontmostApplication.h"
#include "platform/InputMonitor.h"

#include <QStringList>

#include <memory>

// The edit watch's desktop in a test: the keys and the front application it is given (none: not heard, not
// checked), the program's typing as the test sets it, and the applications that send on Return.
struct FakeEditWatchDesktop final : EditWatchDesktop {
    std::shared_ptr<InputMonitor> keys;
    std::shared_ptr<FrontmostApplication> front;
    bool typing = false;
    QStringList sendingOnReturn;

    std::shared_ptr<InputMonitor> input() override { return keys; }
    std::shared_ptr<FrontmostApplication> frontmost() override { return front; }
    bool programIsTyping() override { return typing; }
    bool submitsOnReturn(const QString& app) override { return sendingOnReturn.contains(app); }
};
