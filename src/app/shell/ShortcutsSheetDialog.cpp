#include "app/shell/ShortcutsSheetDialog.h"

#include "settings/SettingsHost.h"
#include "settings/ShortcutsSheet.h"

namespace ShortcutsSheetDialog {

void open(QWidget* window, std::function<void()> closed)
{
    ShortcutsSheet::openDialog(
        window,
        [] {
            if (SettingsHost::shared().hotkeyChanged)
                SettingsHost::shared().hotkeyChanged();
        },
        std::move(closed));
}

} // namespace ShortcutsSheetDialog
