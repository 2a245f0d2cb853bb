/*
 * Builds the page of everyday settings: shortcuts, microphone, the two languages, and the startup
 * switches. Static helpers produce the captions and store the language picks, while the
 * constructor connects them to rows and popovers. Dictation language and interface language are
 * separate settings, but picking either one also marks the language as chosen by the user.
 * Captions are plain text set at a given moment, so each path that changes a value shown in one
 * has to set it again, directly or through refreshCaptions().
 */
#include "settings/GeneralPage.h"

#include "core/SettingsKeys.h"

#include "core/L10nState.h"
#include "core/Localization.h"
#include "core/Settings.h"
#include "dictation/AudioDevices.h"
#include "dictation/HotKeyManager.h"
#include "platform/CompositorBindings.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "settings/CompositorBindingsBlock.h"
#include "settings/LaunchAtLogin.h"
#include "settings/MicPickerPopover.h"
#include "settings/SettingsHost.h"
#include "settings/SettingsWidgets.h"
#include "settings/ShortcutsSheet.h"
#include "uikit/ChangePopoverButton.h"
#include "uikit/KitPopover.h"
#include "uikit/LanguageChoiceList.h"
#include "uikit/QVM3Switch.h"
#include "uikit/QVPanelGroup.h"
#include "uikit/QVPanelPage.h"
#include "uikit/QVPanelRow.h"
#include "uikit/QVPanelSep.h"
#include "uikit/QVPanelToggle.h"

#include <QDialog>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

const QString changeLabel()
{
    return translate(QStringLiteral("Modifica"), QStringLiteral("Change"));
}

// Reads the stored code at each call, so a new pick must be written before the caption is asked
// for. The code auto, for instance, gives a caption ending in "Auto-detect".
QString dictationLanguageCaption(const UserDefaults& defaults)
{
    const QString name = GeneralPage::dictationLanguageName(readSetting(defaults, SettingsKeys::language));
    return translate(
        QStringLiteral("Con che lingua parli — ") + name, QStringLiteral("The language you speak — ") + name);
}

// Takes the language in use from the shared localization state, not from the stored setting.
QString appLanguageCaption()
{
    const QString name = languageNativeName(L10nState::shared().lang());
    return translate(QStringLiteral("In che lingua leggi Quenvale — ") + name,
        QStringLiteral("The language you read Quenvale in — ") + name);
}

} // namespace

// Asks for the current hot key at each call, which lets refreshCaptions() show a newly chosen one.
QString GeneralPage::shortcutCaption()
{
    const QString label = HotKeyManager::currentHotKey().label;
    return translate(QStringLiteral("Tieni premuto ") + label + QStringLiteral(" e parla."),
        QStringLiteral("Hold ") + label + QStringLiteral(" and speak."));
}

// The order matters beyond the display: dictationLanguageName() falls back to the first entry. The
// two special choices, misto and auto, come after the supported languages because they aren't
// names of a single language.
LanguageChoiceLook::Options GeneralPage::dictationLanguageOptions()
{
    LanguageChoiceLook::Options options;
    for (const QString& code : supportedLanguageCodes())
        options.append({ code, languageNativeName(code) });
    options.append({ QStringLiteral("misto"),
        translate(QStringLiteral("Misto (italiano + inglese)"), QStringLiteral("Mixed (Italian + English)")) });
    options.append(
        { QStringLiteral("auto"), translate(QStringLiteral("Rilevamento automatico"), QStringLiteral("Auto-detect")) });
    return options;
}

QString GeneralPage::dictationLanguageName(const QString& code)
{
    const auto options = dictationLanguageOptions();
    for (const auto& [optionCode, name] : options)
        if (optionCode == code)
            return name;
    // A code that matches no option, such as an empty one, shows the first option's name. The list
    // can't be empty, since misto and auto are appended unconditionally, so first() has an element
    // to return.
    return options.first().second;
}

// The code is stored without a check, so callers should pass one from dictationLanguageOptions().
// Checking it against the supported languages alone, as the interface pick does, would not account
// for the separately added misto and auto.
void GeneralPage::pickDictationLanguage(const QString& code, UserDefaults& defaults)
{
    writeSetting(defaults, SettingsKeys::language, code);
    writeSetting(defaults, SettingsKeys::languageChosenByUser, true);
}

void GeneralPage::pickInterfaceLanguage(const QString& code, UserDefaults& defaults)
{
    // An unsupported code leaves everything as it was: the setting, the language in use and the
    // mark that the user has chosen.
    if (!supportedLanguageCodes().contains(code))
        return;
    // The setting is stored before the language is switched, so code that runs during the switch
    // already finds the new value in the defaults.
    writeSetting(defaults, SettingsKeys::appLanguage, code);
    setAppLanguage(code);
    writeSetting(defaults, SettingsKeys::languageChosenByUser, true);
}

GeneralPage::GeneralPage(SettingsHost& host, QWidget* parent)
    : QWidget(parent)
    , m_host(host)
{
    auto* layout = SettingsWidgets::column(this, 0);
    auto* page = new QVPanelPage(translate(QStringLiteral("Generale"), QStringLiteral("General")));
    layout->addWidget(page);

    auto* first = new QVPanelGroup;
    m_shortcutRow = new QVPanelRow(
        { translate(QStringLiteral("Scorciatoie"), QStringLiteral("Shortcuts")), shortcutCaption(), {}, true },
        SettingsWidgets::softButton(changeLabel(), [this] { showShortcutsSheet(); }));
    first->addRow(m_shortcutRow);
    first->addRow(new QVPanelSep);
    // This caption is only a starting text: showEvent() replaces it with the name of the default
    // input when the page is shown.
    m_micRow = new QVPanelRow({ translate(QStringLiteral("Microfono"), QStringLiteral("Microphone")),
                                  translate(QStringLiteral("Microfono integrato (consigliato)"),
                                      QStringLiteral("Built-in mic (recommended)")),
                                  {}, false },
        new ChangePopoverButton(changeLabel(), [this] {
            // The popover doesn't know the row; it reports a name through the callback, and the
            // caption is changed here.
            return new MicPickerPopover(m_host.roles().inputDevices, m_host.roles().desktop, m_host.roles().notices,
                [this](const QString& name) { m_micRow->setCaption(name); });
        }));
    first->addRow(m_micRow);
    first->addRow(new QVPanelSep);
    m_languageRow
        = new QVPanelRow({ translate(QStringLiteral("Lingua della dettatura"), QStringLiteral("Dictation language")),
                             dictationLanguageCaption(m_host.defaults()), {}, false },
            new ChangePopoverButton(changeLabel(), [this] {
                // Read inside the factory, so the list marks the language stored when the
                // popover's content is made, not the one from when the page was built.
                const QString stored = readSetting(m_host.defaults(), SettingsKeys::language);
                // A pick writes at once and leaves the popover open; the mark and the caption follow it.
                auto holder = std::make_shared<QPointer<LanguageChoiceList>>();
                // The callback has to be passed to the constructor before the list's address is
                // known. It therefore captures a shared holder that is filled right after
                // construction. The QPointer inside becomes null when the list is destroyed, and
                // it owns nothing, so list and callback don't keep each other alive.
                auto* list = new LanguageChoiceList(
                    translate(QStringLiteral("Lingua con cui detti"), QStringLiteral("Language you dictate in")),
                    dictationLanguageOptions(), stored, [this, holder](const QString& code) {
                        // The write must come first, because the caption below is built from the
                        // stored code.
                        pickDictationLanguage(code, m_host.defaults());
                        if (*holder)
                            (*holder)->setSelected(code);
                        m_languageRow->setCaption(dictationLanguageCaption(m_host.defaults()));
                    });
                *holder = list;
                return static_cast<QWidget*>(list);
            }));
    first->addRow(m_languageRow);
    first->addRow(new QVPanelSep);
    m_appLanguageRow = new QVPanelRow({ translate(QStringLiteral("Lingua dell'app"), QStringLiteral("App language")),
                                          appLanguageCaption(), {}, false },
        new ChangePopoverButton(changeLabel(), [&defaults = m_host.defaults()] {
            LanguageChoiceLook::Options options;
            // The choices come from the same list that pickInterfaceLanguage() checks against, so
            // a pick made here passes that check. Misto and auto aren't added, as they describe
            // speech and not a language to read in.
            for (const QString& code : supportedLanguageCodes())
                options.append({ code, languageNativeName(code) });
            auto holder = std::make_shared<QPointer<LanguageChoiceList>>();
            auto* list = new LanguageChoiceList(
                translate(QStringLiteral("Lingua dell'interfaccia"), QStringLiteral("Interface language")), options,
                L10nState::shared().lang(), [holder, &defaults](const QString& code) {
                    // Captures the defaults by reference instead of the page, so the defaults must
                    // outlive this popover. The holder works as in the dictation language popover
                    // above.
                    pickInterfaceLanguage(code, defaults);
                    if (*holder)
                        (*holder)->setSelected(code);
                });
            *holder = list;
            return static_cast<QWidget*>(list);
        }));
    first->addRow(m_appLanguageRow);
    page->addContent(first);
    // Where the program holds no global shortcut but the compositor binds keys to commands: the lines to add.
    if (m_host.roles().compositorBindings->isAvailable()) {
        // Availability is asked once, while the page is built; a page made without the block
        // doesn't gain it later.
        m_compositorBindings = new CompositorBindingsBlock(m_host.roles().compositorBindings);
        page->addContent(m_compositorBindings);
    }

    auto* startup = new QVPanelGroup(translate(QStringLiteral("Avvio"), QStringLiteral("Startup")));
    // The switch starts from the stored value, but its callback writes nothing: it only passes the
    // new state to the host's signal, and storing it is left to whoever receives that.
    startup->addRow(new QVPanelToggle(translate(QStringLiteral("Attiva Quenvale"), QStringLiteral("Enable Quenvale")),
        translate(QStringLiteral("Interruttore generale — accende o spegne la dettatura ovunque."),
            QStringLiteral("Master switch — turn dictation on or off everywhere.")),
        false, readSetting(m_host.defaults(), SettingsKeys::dictationEnabled), m_host.scheduler(),
        [this](bool on) { Q_EMIT m_host.globalDictationSwitched(on); }));
    startup->addRow(new QVPanelSep);
    // The starting position comes from LaunchAtLogin itself and not from a stored setting, so the
    // toggle reflects what is actually registered.
    m_launchRow
        = new QVPanelToggle(translate(QStringLiteral("Avvia l'app all'accesso"), QStringLiteral("Launch app at login")),
            {}, false, LaunchAtLogin::isEnabled(), m_host.scheduler(), [this](bool on) { setLaunchAtLogin(on); });
    // A Linux desktop has no Dock: the "showInDock" setting keeps its stored value but has no row (README).
    startup->addRow(m_launchRow);
    page->addContent(startup);
}

// The toggle has already moved when this runs. Success needs nothing more; on failure the error is
// logged and the toggle is put back to the real state.
void GeneralPage::setLaunchAtLogin(bool on)
{
    QString error;
    if (LaunchAtLogin::setEnabled(on, &error))
        return;
    qv::log(QStringLiteral("launch-at-login errore: ") + error);
    // Without the blocker, moving the toggle back could signal a change and call this method
    // again, starting another attempt. The block ends with the function.
    const QSignalBlocker quiet(m_launchRow->toggle());
    // The state is asked for again instead of assuming the opposite of on: if enabling failed and
    // nothing is registered, this gives false and the toggle returns to off.
    m_launchRow->toggle()->setOn(LaunchAtLogin::isEnabled());
}

// Runs at each show, not just the first, so returning to the page refreshes the microphone's name.
void GeneralPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The default input may have changed in the desktop's sound settings meanwhile.
    m_micRow->setCaption(AudioDevices::defaultInputName(*m_host.roles().inputDevices));
}

// Covers the three captions that come from the hot key and the languages. The microphone's is left
// out because showEvent() and its own popover set it.
void GeneralPage::refreshCaptions()
{
    m_shortcutRow->setCaption(shortcutCaption());
    m_languageRow->setCaption(dictationLanguageCaption(m_host.defaults()));
    m_appLanguageRow->setCaption(appLanguageCaption());
}

void GeneralPage::showShortcutsSheet()
{
    // While a sheet is open, another click brings it to the front instead of opening a second one
    // over the same settings.
    if (m_sheetDialog) {
        m_sheetDialog->raise();
        return;
    }
    // The first callback passes a hot key change on to the host, and the second brings this page's
    // captions up to date. Both capture the page, so it must still exist when the sheet calls
    // them.
    m_sheetDialog = ShortcutsSheet::openDialog(
        window(), m_host.defaults(), m_host.scheduler(), m_host.roles().inputMonitor,
        [this] { Q_EMIT m_host.hotkeyChanged(); }, [this] { refreshCaptions(); });
}
