#pragma once

#include "app/shell/MenuEntry.h"

#include <functional>
#include <vector>

class QMenu;
class QMenuBar;

// Fills Qt menus from menu entries; chosen items call back with their action and payload.
class MenuBuilder final {
public:
    using Dispatch = std::function<void(MenuAction action, const QVariant& payload)>;
    static void fill(QMenu* menu, const std::vector<MenuEntry>& entries, const Dispatch& dispatch);
    static void fill(QMenuBar* bar, const std::vector<MenuEntry>& entries, const Dispatch& dispatch);
};
