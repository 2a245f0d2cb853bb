/*
 * Forwards to ShortcutsSheet::openDialog, moving the shared monitor and both callbacks on so that
 * nothing of the call is kept here.
 */
#include "app/shell/ShortcutsSheetDialog.h"

#include "settings/ShortcutsSheet.h"

namespace ShortcutsSheetDialog {

void open(QWidget* window, UserDefaults& defaults, Scheduler& scheduler, std::shared_ptr<InputMonitor> keys,
    std::function<void()> hotkeyChanged, std::function<void()> closed)
{
    ShortcutsSheet::openDialog(
        window, defaults, scheduler, std::move(keys), std::move(hotkeyChanged), std::move(closed));
}

} // namespace ShortcutsSheetDialog
