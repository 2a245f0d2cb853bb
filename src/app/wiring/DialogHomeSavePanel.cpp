/*
 * Asks for a save path without blocking: the call returns at once, and the path reaches the
 * callback later, or not at all if the user cancels.
 */
#include "app/wiring/DialogHomeSavePanel.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

bool DialogHomeSavePanel::askForPath(QWidget* parent, const QString& suggestedName, const QString& title,
    std::function<void(const QString& chosenPath)> chosen)
{
    auto* dialog = new QFileDialog(parent, title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    QString folder = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    // The reported music folder may not exist on disk, hence the second check.
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    dialog->setDirectory(folder);
    dialog->selectFile(suggestedName);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [chosen = std::move(chosen)](const QString& path) {
        if (!path.isEmpty() && chosen)
            chosen(path);
    });
    dialog->open();
    // True means the dialog was opened, not that a path was chosen.
    return true;
}
