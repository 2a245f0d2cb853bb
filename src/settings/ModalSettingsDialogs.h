#pragma once

#include "settings/SettingsDialogs.h"

// The settings pages' questions as the desktop's own dialogs, modal to the button the user pressed.
class ModalSettingsDialogs final : public SettingsDialogs {
public:
    bool confirm(
        const QString& message, const QString& details, const QString& destructive, const QString& cancel) override;
    QString chooseSaveFile(const QString& title, const QString& proposedName) override;
};
