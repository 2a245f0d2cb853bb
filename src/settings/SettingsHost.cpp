#include "settings/SettingsHost.h"

#include "account/AuthClient.h"
#include "core/Settings.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "settings/SettingsPageIds.h"
#include "uikit/QVTheme.h"
#include "uikit/SoundCuePlayer.h"

#include <QApplication>
#include <QDir>
#include <QWidget>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QProcess>

SettingsHost SettingsHost::defaults()
{
    SettingsHost host;
    host.setGlobalDictationEnabled = [](bool on) { setDictationEnabled(on); };
    host.hotkeyChanged = [] { NotificationCenter::shared().post(qzHotkeyChanged); };
    host.sendFeedback = [] { qv::log(QStringLiteral("impostazioni: finestra del feedback non disponibile")); };
    host.stopLocalEngines = [] {};
    host.refreshAgentMode = [] {};
    host.openUrl = [](const QUrl& url) {
        return QProcess::startDetached(
            QStringLiteral("xdg-open"), { url.isLocalFile() ? url.toLocalFile() : url.toString() });
    };
    host.openSoundSettings = [] {
        return QProcess::startDetached(QStringLiteral("pavucontrol"), {})
            || QProcess::startDetached(QStringLiteral("gnome-control-center"), { QStringLiteral("sound") });
    };
    host.applyAppearance = [](bool dark) {
        // Every open window of the program follows at once.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            QVTheme::setScheme(window, dark ? ColorScheme::dark : ColorScheme::light);
            window->update();
        }
    };
    host.playSoundNow = [](SoundCue cue, const QString& moment) { ::playSoundNow(cue, moment); };
    host.showToast
        = [](const QString& text, QVToastCenter::Kind kind) { QVToastCenter::shared().showToast(text, kind); };
    host.confirm
        = [](const QString& message, const QString& details, const QString& destructive, const QString& cancel) {
              QMessageBox box(QMessageBox::Warning, message, message);
              box.setInformativeText(details);
              auto* yes = box.addButton(destructive, QMessageBox::DestructiveRole);
              box.addButton(cancel, QMessageBox::RejectRole);
              box.exec();
              return box.clickedButton() == static_cast<QAbstractButton*>(yes);
          };
    host.chooseSaveFile = [](const QString& title, const QString& proposedName) {
        return QFileDialog::getSaveFileName(nullptr, title, QDir::home().filePath(proposedName));
    };
    host.updateProfile = [](const QString& fullName, const QString& token) {
        return AuthClient::updateProfile(AuthClient::baseURL(), fullName, std::nullopt, token);
    };
    host.isAdminEmail = [](const std::optional<QString>& email) { return ::isAdminEmail(email); };
    return host;
}

SettingsHost& SettingsHost::shared()
{
    static SettingsHost host = defaults();
    return host;
}

SlotInventory SettingsHost::slotInventory() const
{
    const auto& [setGlobalDictationEnabled, hotkeyChanged, sendFeedback, stopLocalEngines, refreshAgentMode, openUrl,
        openSoundSettings, applyAppearance, playSoundNow, showToast, switchAudiosSync, wipeRemoteAudios, voiceImprint,
        confirm, chooseSaveFile, updateProfile, replayOnboarding, restartEngines, isAdminEmail]
        = *this;
    return SlotInventory("SettingsHost")
        .slot("setGlobalDictationEnabled", setGlobalDictationEnabled)
        .slot("hotkeyChanged", hotkeyChanged)
        .slot("sendFeedback", sendFeedback)
        .slot("stopLocalEngines", stopLocalEngines)
        .slot("refreshAgentMode", refreshAgentMode)
        .slot("openUrl", openUrl)
        .slot("openSoundSettings", openSoundSettings)
        .slot("applyAppearance", applyAppearance)
        .slot("playSoundNow", playSoundNow)
        .slot("showToast", showToast)
        .slot("switchAudiosSync", switchAudiosSync)
        .slot("wipeRemoteAudios", wipeRemoteAudios)
        .slot("voiceImprint", voiceImprint)
        .slot("confirm", confirm)
        .slot("chooseSaveFile", chooseSaveFile)
        .slot("updateProfile", updateProfile)
        .slot("replayOnboarding", replayOnboarding)
        .slot("restartEngines", restartEngines)
        .slot("isAdminEmail", isAdminEmail);
}
