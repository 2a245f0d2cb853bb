/*
 * Builds the page of sound and notification switches and picks the preview heard when one is
 * flipped. A row reads its setting once, while it is being built; from then on its handler stores
 * each new value and asks the notices to play cue() under the label from momentLabel(). Rows go
 * into a group with separators between them, and each group is then added to the page.
 */
#include "settings/SoundsPage.h"

#include "core/SettingsKeys.h"

#include "core/Localization.h"
#include "core/Settings.h"
#include "platform/UserDefaults.h"
#include "settings/SettingsHost.h"
#include "settings/SettingsNotices.h"
#include "settings/SettingsWidgets.h"
#include "uikit/QVPanelGroup.h"
#include "uikit/QVPanelPage.h"
#include "uikit/QVPanelSep.h"
#include "uikit/QVPanelToggle.h"

#include <QVBoxLayout>

namespace SoundPreview {

// Joins a prefix, the switch's name and its new state: muteMusic turned off gives
// "anteprima-muteMusic-off".
QString momentLabel(Switch which, bool on)
{
    QString name;
    switch (which) {
    case Switch::dictationSounds:
        name = QStringLiteral("dictationSounds");
        break;
    case Switch::globalToggleSound:
        name = QStringLiteral("globalToggleSound");
        break;
    case Switch::agentSounds:
        // This name comes from the setting itself, so renaming that key changes the label too. The
        // other names are literals, independent of the keys their rows store.
        name = SettingsKeys::agentSounds.name();
        break;
    case Switch::muteMusic:
        name = QStringLiteral("muteMusic");
        break;
    case Switch::updateNotifications:
        name = QStringLiteral("updateNotifications");
        break;
    }
    return QStringLiteral("anteprima-") + name + (on ? QStringLiteral("-on") : QStringLiteral("-off"));
}

SoundCue cue(Switch which, bool on)
{
    // Turning a switch off gives the same cue whichever switch it is; the choice below matters
    // just for turning on.
    if (!on)
        return SoundCue::morse;
    switch (which) {
    case Switch::dictationSounds:
    case Switch::globalToggleSound:
        return SoundCue::tink;
    case Switch::agentSounds:
        return SoundCue::agentDone;
    case Switch::muteMusic:
    case Switch::updateNotifications:
        return SoundCue::notice;
    }
    // Reached only with a value outside the enumerators. The switch has no default, which lets
    // compilers warn when a new enumerator is not handled.
    return SoundCue::notice;
}

void play(SettingsNotices& notices, Switch which, bool on)
{
    notices.playSoundNow(cue(which, on), momentLabel(which, on));
}

} // namespace SoundPreview

namespace {

QVPanelToggle* soundToggle(SettingsHost& host, const QString& title, const QString& caption, const BoolSetting& setting,
    SoundPreview::Switch which)
{
    // The handler keeps host by reference, so the host must outlive the toggle. It copies setting
    // and which, because those parameters are gone by the time the user flips the switch.
    return new QVPanelToggle(title, caption, false, readSetting(host.defaults(), setting), host.scheduler(),
        [&host, setting, which](bool on) {
            // Stored before the preview, so anything that reads the setting while the sound is
            // being started finds the new value.
            writeSetting(host.defaults(), setting, on);
            SoundPreview::play(host.notices(), which, on);
        });
}

} // namespace

SoundsPage::SoundsPage(SettingsHost& host, QWidget* parent)
    : QWidget(parent)
    , m_host(host)
{
    using SoundPreview::Switch;
    auto* layout = SettingsWidgets::column(this, 0);
    auto* page = new QVPanelPage(translate(QStringLiteral("Suoni e avvisi"), QStringLiteral("Sounds and alerts")));
    layout->addWidget(page);

    auto* sound = new QVPanelGroup(translate(QStringLiteral("Suoni"), QStringLiteral("Sound")));
    sound->addRow(
        soundToggle(m_host, translate(QStringLiteral("Suoni della dettatura"), QStringLiteral("Dictation sounds")), {},
            SettingsKeys::soundsEnabled, Switch::dictationSounds));
    sound->addRow(new QVPanelSep);
    sound->addRow(soundToggle(m_host,
        translate(QStringLiteral("Suono quando accendi o spegni Quenvale"),
            QStringLiteral("Sound when you turn Quenvale on or off")),
        translate(QStringLiteral("Il segnale dell'interruttore globale, separato dai suoni di dettatura."),
            QStringLiteral("The global switch chime, separate from the dictation sounds.")),
        SettingsKeys::toggleSoundEnabled, Switch::globalToggleSound));
    sound->addRow(new QVPanelSep);
    sound->addRow(soundToggle(m_host,
        translate(QStringLiteral("Silenzia la musica mentre detti"), QStringLiteral("Mute music while dictating")), {},
        SettingsKeys::betaMuteMusic, Switch::muteMusic));
    // Checked just while the page is built, so a later change of agentBridge neither adds nor
    // removes the row on an open page. The separator belongs inside the condition: otherwise the
    // group would end in a stray line when the row is left out.
    if (readSetting(m_host.defaults(), SettingsKeys::agentBridge)) {
        sound->addRow(new QVPanelSep);
        sound->addRow(
            soundToggle(m_host, translate(QStringLiteral("Suoni degli agenti"), QStringLiteral("Agent sounds")),
                translate(QStringLiteral("Ti avvisa quando un agente di codice ha bisogno di te o ha finito."),
                    QStringLiteral("Tells you when a coding agent needs you or has finished.")),
                SettingsKeys::agentSounds, Switch::agentSounds));
    }
    page->addContent(sound);

    auto* notices = new QVPanelGroup(translate(QStringLiteral("Notifiche"), QStringLiteral("Notifications")));
    // This row is in a group of its own but uses the same handler, so flipping it also plays a
    // preview: notice when turned on, morse when turned off.
    notices->addRow(soundToggle(m_host,
        translate(QStringLiteral("Notifiche di aggiornamento"), QStringLiteral("Update notifications")),
        translate(QStringLiteral("Fai in modo che Quenvale ti avvisi quando esce una nuova versione."),
            QStringLiteral("Let Quenvale tell you when a new version is available.")),
        SettingsKeys::notifyUpdates, Switch::updateNotifications));
    page->addContent(notices);
}
