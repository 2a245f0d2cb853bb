#pragma once

#include "app/shell/MenuEntry.h"

#include <functional>

// The program's menu bar: the application, Edit and Window menus, each a top-level entry with a submenu.
class MainMenuModel final {
public:
    using Translate = std::function<QString(const QString& italian, const QString& english)>;
    [[nodiscard]] static std::vector<MenuEntry> entries(const Translate& translate);
};
