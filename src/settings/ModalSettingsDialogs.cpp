/*
 * Asks the user through Qt's blocking dialogs; each call returns only once its dialog has closed.
 */
#include "settings/ModalSettingsDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

bool ModalSettingsDialogs::confirm(
    const QString& message, const QString& details, const QString& destructive, const QString& cancel)
{
    QMessageBox box(QMessageBox::Warning, message, message);
    box.setInformativeText(details);
    auto* yes = box.addButton(destructive, QMessageBox::DestructiveRole);
    box.addButton(cancel, QMessageBox::RejectRole);
    box.exec();
    // Only a press of the destructive button gives true, so closing the box with Escape counts as
    // cancelling.
    return box.clickedButton() == static_cast<QAbstractButton*>(yes);
}

QString ModalSettingsDialogs::chooseSaveFile(const QString& title, const QString& proposedName)
{
    // An empty string means the user cancelled.
    return QFileDialog::getSaveFileName(nullptr, title, QDir::home().filePath(proposedName));
}
