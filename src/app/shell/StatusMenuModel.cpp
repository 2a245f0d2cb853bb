/*
 * Builds the whole status menu as plain values from one Inputs snapshot. entries() appends rows
 * from top to bottom, using statusEntry() for the common fields and languageChoices() for the
 * language submenu. It keeps no state and runs no action: each row carries a MenuAction, with a
 * payload where a device or language must be named. Rows are copied into their list, so each must
 * be complete before it is pushed.
 */
#include "app/shell/StatusMenuModel.h"

namespace {
// Sets only title, action and shortcut; submenu, payload, check mark and enabled state keep
// MenuEntry's defaults until the caller changes them.
MenuEntry statusEntry(const QString& title, MenuAction action, const QString& shortcut = {})
{
    MenuEntry entry;
    entry.title = title;
    entry.action = action;
    entry.shortcut = shortcut;
    return entry;
}
} // namespace

// The order here is the order in the submenu. Each language is titled in its own script whatever
// the UI language, so only the last two titles go through tr. The row with an empty code stands
// for the separator.
std::vector<StatusMenuModel::LanguageChoice> StatusMenuModel::languageChoices(const Translate& tr)
{
    return {
        { QStringLiteral("Italiano"), QStringLiteral("it") },
        { QStringLiteral("English"), QStringLiteral("en") },
        { QStringLiteral("中文"), QStringLiteral("zh") },
        { QStringLiteral("हिन्दी"), QStringLiteral("hi") },
        { QStringLiteral("Español"), QStringLiteral("es") },
        { QStringLiteral("Français"), QStringLiteral("fr") },
        { QStringLiteral("العربية"), QStringLiteral("ar") },
        { QStringLiteral("বাংলা"), QStringLiteral("bn") },
        { QStringLiteral("Português"), QStringLiteral("pt") },
        { QStringLiteral("Русский"), QStringLiteral("ru") },
        { QStringLiteral("اردو"), QStringLiteral("ur") },
        { QStringLiteral("Deutsch"), QStringLiteral("de") },
        { QString(), QString() },
        { tr(QStringLiteral("Italiano + English"), QStringLiteral("Italian + English")), QStringLiteral("misto") },
        { tr(QStringLiteral("Automatica"), QStringLiteral("Automatic")), QStringLiteral("auto") },
    };
}

std::vector<MenuEntry> StatusMenuModel::entries(const Inputs& in, const Translate& tr)
{
    std::vector<MenuEntry> menu;

    // A running download wins over an offer, so when both versions are set only the progress row
    // appears; with neither, the menu starts at the row that opens the program.
    if (in.downloadingVersion) {
        // Version 2.4 at 37 reads "Downloading update 2.4… 37 %" in English. Both languages' texts
        // are put together first, then tr picks one.
        const QString percent = QString::number(in.downloadPercent) + QStringLiteral(" %");
        MenuEntry progress = statusEntry(tr(QStringLiteral("Download aggiornamento ") + *in.downloadingVersion
                                         + QStringLiteral("… ") + percent,
                                      QStringLiteral("Downloading update ") + *in.downloadingVersion
                                          + QStringLiteral("… ") + percent),
            MenuAction::none);
        // The row only informs: it is greyed out and its action is none.
        progress.enabled = false;
        menu.push_back(progress);
    } else if (in.availableUpdateVersion) {
        menu.push_back(statusEntry(tr(QStringLiteral("Aggiorna a ") + *in.availableUpdateVersion,
                                QStringLiteral("Update to ") + *in.availableUpdateVersion),
            MenuAction::installUpdate));
    }
    menu.push_back(
        statusEntry(tr(QStringLiteral("Apri Quenvale"), QStringLiteral("Open Quenvale")), MenuAction::openMainWindow));
    menu.push_back(statusEntry(tr(QStringLiteral("Controlla aggiornamenti…"), QStringLiteral("Check for updates…")),
        MenuAction::checkForUpdates));
    // Command maps to Ctrl on Linux, Control to the Super (Meta) key.
    MenuEntry paste = statusEntry(tr(QStringLiteral("Incolla ultima trascrizione"), QStringLiteral("Paste last transcript")),
        MenuAction::pasteLastTranscript, QStringLiteral("Ctrl+Meta+V"));
    // Text made of blanks alone counts as nothing to paste, just like a missing record; the row
    // stays visible but greyed out.
    paste.enabled = in.lastFinalText && !in.lastFinalText->trimmed().isEmpty();
    menu.push_back(paste);
    menu.push_back(MenuEntry::separator());
    menu.push_back(statusEntry(tr(QStringLiteral("Scorciatoie"), QStringLiteral("Shortcuts")), MenuAction::openShortcuts));

    MenuEntry mic = statusEntry(tr(QStringLiteral("Microfono"), QStringLiteral("Microphone")), MenuAction::none);
    mic.hasSubmenu = true;
    for (const MicrophoneDevice& device : in.microphones) {
        MenuEntry choice = statusEntry(device.name, MenuAction::selectMic);
        // The id travels as the payload because the action is the same for each device.
        choice.payload = device.id;
        choice.checkable = true;
        // Matched by id, not by name, so two devices with the same name stay apart. When the
        // default could not be read, no device is checked.
        choice.checked = in.defaultMicrophone && *in.defaultMicrophone == device.id;
        mic.submenu.push_back(choice);
    }
    // With no devices, a greyed-out row explains the empty list instead of leaving a submenu that
    // opens on nothing.
    if (mic.submenu.empty()) {
        MenuEntry none
            = statusEntry(tr(QStringLiteral("Nessun microfono"), QStringLiteral("No microphone")), MenuAction::none);
        none.enabled = false;
        mic.submenu.push_back(none);
    }
    // The push copies the entry, submenu included, so a device added to mic after this line would
    // not reach the menu.
    menu.push_back(mic);

    MenuEntry languages = statusEntry(tr(QStringLiteral("Lingue"), QStringLiteral("Languages")), MenuAction::none);
    languages.hasSubmenu = true;
    for (const LanguageChoice& choice : languageChoices(tr)) {
        // The separator row is caught before the comparison below, so an empty dictationLanguage
        // cannot check it.
        if (choice.code.isEmpty()) {
            languages.submenu.push_back(MenuEntry::separator());
            continue;
        }
        MenuEntry entry = statusEntry(choice.title, MenuAction::selectLanguage);
        entry.payload = choice.code;
        entry.checkable = true;
        // The comparison is exact: "it" checks Italiano and "misto" the mixed choice, while a code
        // outside the list leaves the whole submenu unchecked.
        entry.checked = choice.code == in.dictationLanguage;
        languages.submenu.push_back(entry);
    }
    menu.push_back(languages);

    menu.push_back(MenuEntry::separator());
    menu.push_back(
        statusEntry(tr(QStringLiteral("Centro assistenza"), QStringLiteral("Help center")), MenuAction::openHelpCenter));
    menu.push_back(statusEntry(tr(QStringLiteral("Parla col supporto"), QStringLiteral("Talk to support")),
        MenuAction::talkToSupport, QStringLiteral("Ctrl+'")));
    menu.push_back(
        statusEntry(tr(QStringLiteral("Condividi feedback"), QStringLiteral("Share feedback")), MenuAction::openFeedback));
    // Only an administrator's menu offers the dashboard; the server still refuses anybody else's token.
    if (in.administrator)
        menu.push_back(statusEntry(
            tr(QStringLiteral("Dashboard admin"), QStringLiteral("Admin dashboard")), MenuAction::openAdminDashboard));
    menu.push_back(MenuEntry::separator());
    menu.push_back(statusEntry(tr(QStringLiteral("Esci da Quenvale"), QStringLiteral("Quit Quenvale")), MenuAction::quit,
        QStringLiteral("Ctrl+Q")));
    return menu;
}
