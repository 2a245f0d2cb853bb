#include "app/shell/ShortcutsSheetDialog.h"

#include "platform/Facility.h"
#include "platform/InputMonitor.h"
#include "platform/UserDefaults.h"
#include "settings/ShortcutsSheet.h"

namespace ShortcutsSheetDialog {

void open(QWidget* window, std::function<void()> hotkeyChanged, std::function<void()> closed)
{
    // The keys the desktop's input layer sees, so a combination another program holds is still recorded.
    ShortcutsSheet::openDialog(
        window, UserDefaults::standard(), Facility<InputMonitor>::get(), std::move(hotkeyChanged), std::move(closed));
}

} // namespace ShortcutsSheetDialog
