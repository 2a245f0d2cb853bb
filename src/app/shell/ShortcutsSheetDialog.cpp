#include "app/shell/ShortcutsSheetDialog.h"

#include "platform/NotificationCenter.h"
#include "settings/SettingsHost.h"
#include "settings/ShortcutsSheet.h"

namespace ShortcutsSheetDialog {

void open(QWidget* window, std::function<void()> closed)
{
    ShortcutsSheet::openDialog(
        window, [] { NotificationCenter::shared().post(qzHotkeyChanged); }, std::move(closed));
}

} // namespace ShortcutsSheetDialog
