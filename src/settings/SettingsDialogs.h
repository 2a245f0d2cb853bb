#pragma once

#include "core/SlotInventory.h"
#include "platform/Log.h"

#include <QString>

// What the settings pages ask the user in a dialog of their own, after a button the user pressed.
class SettingsDialogs {
public:
    virtual ~SettingsDialogs() = default;
    // A warning that asks before something that cannot be undone; true when the destructive button was chosen.
    virtual bool confirm(
        const QString& message, const QString& details, const QString& destructive, const QString& cancel)
        = 0;
    // Where to save a file (a save dialog); empty when the user cancelled.
    virtual QString chooseSaveFile(const QString& title, const QString& proposedName) = 0;
};

// No dialogs: every question is answered as a cancel.
class NullSettingsDialogs final : public SettingsDialogs, public NullRole {
public:
    bool confirm(const QString& message, const QString&, const QString&, const QString&) override
    {
        qv::log(QStringLiteral("impostazioni: nessuna finestra di conferma, annullato: ") + message);
        return false;
    }
    QString chooseSaveFile(const QString& title, const QString&) override
    {
        qv::log(QStringLiteral("impostazioni: nessuna finestra di salvataggio, annullato: ") + title);
        return {};
    }
};
