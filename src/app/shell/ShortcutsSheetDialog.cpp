#include "app/shell/ShortcutsSheetDialog.h"

#include "core/Localization.h"
#include "settings/SettingsHost.h"
#include "settings/ShortcutsSheet.h"

#include <QDialog>
#include <QVBoxLayout>

namespace ShortcutsSheetDialog {

void open(QWidget* window, std::function<void()> closed)
{
    auto* dialog = new QDialog(window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->setWindowTitle(translate(QStringLiteral("Scorciatoie"), QStringLiteral("Shortcuts")));
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ShortcutsSheet([dialog] { dialog->close(); },
        [] {
            if (SettingsHost::shared().hotkeyChanged)
                SettingsHost::shared().hotkeyChanged();
        }));
    QObject::connect(dialog, &QDialog::finished, dialog, [closed = std::move(closed)] {
        if (closed)
            closed();
    });
    dialog->show();
}

} // namespace ShortcutsSheetDialog
