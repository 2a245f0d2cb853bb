/*
 * Checks the menu and status icon models as plain data, then the Qt menus built from them. The
 * status menu tests take baseInputs, change the fields they are about, ask for the entries with a
 * translator that picks Italian or English, and compare titles, actions, shortcuts and check
 * marks. The MenuBuilder tests turn such entries into a QMenu, and a triggered action comes back
 * through the callback as an action with its payload. Tests that reach an entry by a fixed index
 * rely on the order that the first status menu test pins down. The last test gives bare titles to
 * the mnemonic assignment, one list per menu.
 */
#include "app/shell/MainMenuModel.h"
#include "app/shell/MenuBuilder.h"
#include "app/shell/MenuMnemonics.h"
#include "app/shell/StatusIconModel.h"
#include "app/shell/StatusMenuModel.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStyleOptionMenuItem>

#include <gtest/gtest.h>

namespace {

// The models take a function that receives both wordings of a text; this one keeps the first, so a
// test needs no language setting.
QString italian(const QString& it, const QString&)
{
    return it;
}
// Counterpart of the function above: it keeps the second wording.
QString english(const QString&, const QString& en)
{
    return en;
}

// Flattens one level of a menu, submenus left out. A separator becomes "---", so a single list
// comparison covers the order, the grouping and the absence of extra entries.
QStringList titles(const std::vector<MenuEntry>& entries)
{
    QStringList out;
    for (const MenuEntry& e : entries)
        out << (e.kind == MenuEntry::Kind::separator ? QStringLiteral("---") : e.title);
    return out;
}

// The plainest state: only the dictation language is set, and the other fields keep their
// defaults. The tests rely on those meaning no microphones, no update on offer and an account that
// is not an administrator's.
StatusMenuModel::Inputs baseInputs()
{
    StatusMenuModel::Inputs in;
    in.dictationLanguage = QStringLiteral("it");
    return in;
}

// Returns the first entry with the action. The reference points into the vector passed in, so when
// that is a temporary it must be used within the same expression.
const MenuEntry& find(const std::vector<MenuEntry>& entries, MenuAction action)
{
    for (const MenuEntry& e : entries)
        if (e.action == action)
            return e;
    // Static, so the reference stays valid after the return. ADD_FAILURE marks the test as failed
    // but lets it run on, and the caller then compares against a default entry.
    static const MenuEntry none;
    ADD_FAILURE() << "no entry for the action";
    return none;
}

TEST(StatusMenuModel, holdsTheEntriesInOrderWithTheirShortcuts)
{
    const auto entries = StatusMenuModel::entries(baseInputs(), italian);
    EXPECT_EQ(titles(entries),
        (QStringList { "Apri Quenvale", "Controlla aggiornamenti…", "Incolla ultima trascrizione", "---", "Scorciatoie",
            "Microfono", "Lingue", "---", "Centro assistenza", "Parla col supporto", "Condividi feedback", "---",
            "Esci da Quenvale" }));
    EXPECT_EQ(find(entries, MenuAction::pasteLastTranscript).shortcut, QStringLiteral("Ctrl+Meta+V"));
    EXPECT_EQ(find(entries, MenuAction::talkToSupport).shortcut, QStringLiteral("Ctrl+'"));
    EXPECT_EQ(find(entries, MenuAction::quit).shortcut, QStringLiteral("Ctrl+Q"));

    // One title is enough here to show that the same entries follow the translator.
    EXPECT_EQ(titles(StatusMenuModel::entries(baseInputs(), english)).first(), QStringLiteral("Open Quenvale"));
}

// The admin dashboard is offered to an administrator's account only, after the feedback entry.
TEST(StatusMenuModel, adminDashboardEntryOnlyForAnAdministrator)
{
    auto in = baseInputs();
    // Scans the entries instead of calling find, which would itself fail the test when no entry
    // has the action.
    for (const MenuEntry& e : StatusMenuModel::entries(in, italian))
        EXPECT_NE(e.action, MenuAction::openAdminDashboard) << e.title.toStdString();
    in.administrator = true;
    EXPECT_EQ(titles(StatusMenuModel::entries(in, italian)),
        (QStringList { "Apri Quenvale", "Controlla aggiornamenti…", "Incolla ultima trascrizione", "---", "Scorciatoie",
            "Microfono", "Lingue", "---", "Centro assistenza", "Parla col supporto", "Condividi feedback",
            "Dashboard admin", "---", "Esci da Quenvale" }));
    // QString treats null and empty as equal, so this holds for either form of "no shortcut".
    EXPECT_EQ(find(StatusMenuModel::entries(in, italian), MenuAction::openAdminDashboard).shortcut, QString());
    EXPECT_EQ(find(StatusMenuModel::entries(in, english), MenuAction::openAdminDashboard).title,
        QStringLiteral("Admin dashboard"));
}

// The paste entry is enabled when the newest text has something besides white space: " ciao "
// counts, "  \n\t " does not. No history (nullopt) and a newest record without text (an empty
// string) are separate inputs with the same result.
TEST(StatusMenuModel, pasteItemFollowsTheNewestRecordOnly)
{
    struct Case {
        const char* name;
        std::optional<QString> last;
        bool enabled;
    };
    const std::vector<Case> cases = {
        { "no history", std::nullopt, false },
        { "blank newest record", QStringLiteral("  \n\t "), false },
        { "empty newest record", QString(), false },
        { "text", QStringLiteral(" ciao "), true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto in = baseInputs();
        in.lastFinalText = c.last;
        EXPECT_EQ(find(StatusMenuModel::entries(in, italian), MenuAction::pasteLastTranscript).enabled, c.enabled);
    }
}

TEST(StatusMenuModel, microphonesAreCheckedAgainstTheDefaultInput)
{
    auto in = baseInputs();
    // Index 5 is "Microfono": with the base inputs, three entries, a separator and "Scorciatoie"
    // come before it. An empty device list gives one disabled line in place of an empty submenu.
    EXPECT_EQ(titles(StatusMenuModel::entries(in, italian)[5].submenu), QStringList { "Nessun microfono" });
    EXPECT_FALSE(StatusMenuModel::entries(in, italian)[5].submenu[0].enabled);

    in.microphones = { { QStringLiteral("alsa_input.usb"), QStringLiteral("USB Mic") },
        { QStringLiteral("alsa_input.pci"), QStringLiteral("Built-in") } };
    // The default is the second device, so a model that simply checked the first row would fail.
    in.defaultMicrophone = QStringLiteral("alsa_input.pci");
    auto mics = StatusMenuModel::entries(in, italian)[5].submenu;
    ASSERT_EQ(mics.size(), 2u);
    EXPECT_EQ(mics[0].title, QStringLiteral("USB Mic"));
    EXPECT_FALSE(mics[0].checked);
    EXPECT_TRUE(mics[1].checked);
    // The payload carries the device's identifier, not the title shown, and it is the identifier
    // that is matched against the default.
    EXPECT_EQ(mics[1].payload.toString(), QStringLiteral("alsa_input.pci"));

    in.defaultMicrophone.reset(); // a failed read leaves every item unchecked
    // Kept in a local because, before C++23, a loop written directly over the submenu of a
    // temporary would walk entries already destroyed.
    const auto unchecked = StatusMenuModel::entries(in, italian);
    for (const MenuEntry& mic : unchecked[5].submenu)
        EXPECT_FALSE(mic.checked);
}

// The submenu has twelve rows, a separator at index 12, then the mixed choice at 13 and the
// automatic one at 14. The three cases check a row on each side of the separator and the last one.
TEST(StatusMenuModel, languagesListFifteenRowsWithTheCurrentOneChecked)
{
    struct Case {
        const char* language;
        const char* checkedTitle;
    };
    for (const Case& c :
        { Case { "misto", "Italiano + English" }, Case { "auto", "Automatica" }, Case { "de", "Deutsch" } }) {
        SCOPED_TRACE(c.language);
        auto in = baseInputs();
        in.dictationLanguage = QString::fromLatin1(c.language);
        const auto languages = StatusMenuModel::entries(in, italian)[6].submenu;
        ASSERT_EQ(languages.size(), 15u);
        EXPECT_EQ(languages[12].kind, MenuEntry::Kind::separator);
        // Collects every checked title, so a second check mark fails the comparison as surely as a
        // missing one.
        QStringList checked;
        for (const MenuEntry& e : languages)
            if (e.checked)
                checked << e.title;
        EXPECT_EQ(checked, QStringList { QString::fromUtf8(c.checkedTitle) });
    }
    const auto languages = StatusMenuModel::entries(baseInputs(), english)[6].submenu;
    EXPECT_EQ(languages[0].title, QStringLiteral("Italiano")) << "language names are not translated";
    EXPECT_EQ(languages[13].title, QStringLiteral("Italian + English"));
    EXPECT_EQ(languages[14].title, QStringLiteral("Automatic"));
}

TEST(StatusMenuModel, updateItemLeadsOnlyWhileAnUpdateIsAvailable)
{
    auto in = baseInputs();
    in.availableUpdateVersion = QStringLiteral("1.4.0");
    auto entries = StatusMenuModel::entries(in, italian);
    EXPECT_EQ(entries[0].title, QStringLiteral("Aggiorna a 1.4.0"));
    EXPECT_EQ(entries[0].action, MenuAction::installUpdate);
    // Each comparison adds 0 or 1, so the sum counts the install entries; a total of 1 excludes a
    // second offer further down.
    int updates = 0;
    for (const MenuEntry& e : entries)
        updates += e.action == MenuAction::installUpdate;
    EXPECT_EQ(updates, 1);
    // With the version gone, the entry that opens the window is first again.
    in.availableUpdateVersion.reset();
    EXPECT_EQ(StatusMenuModel::entries(in, italian)[0].action, MenuAction::openMainWindow);
}

// While the update downloads, the menu says how far it got and offers nothing to start.
TEST(StatusMenuModel, aDownloadUnderWayReplacesTheOfferWithItsProgress)
{
    auto in = baseInputs();
    in.availableUpdateVersion = QStringLiteral("1.4.0");
    // Both versions are set, as an update stays available while it downloads; the progress line
    // must win over the offer.
    in.downloadingVersion = QStringLiteral("1.4.0");
    in.downloadPercent = 42;
    const auto entries = StatusMenuModel::entries(in, italian);
    EXPECT_EQ(entries[0].title, QStringLiteral("Download aggiornamento 1.4.0… 42 %"));
    EXPECT_FALSE(entries[0].enabled);
    // Besides being disabled, the line carries no action, so there is nothing it could dispatch.
    EXPECT_EQ(entries[0].action, MenuAction::none);
    for (const MenuEntry& e : entries)
        EXPECT_NE(e.action, MenuAction::installUpdate) << e.title.toStdString();
    EXPECT_EQ(entries[1].action, MenuAction::openMainWindow);
}

TEST(StatusIconModel, iconTintAndDimmingPerState)
{
    struct Case {
        DictationState state;
        bool enabled;
        const char* image;
        std::optional<QColor> tint;
        qreal opacity;
    };
    // fromRgbF takes channels from 0 to 1, hence the division: 232 / 255 is about 0.91.
    const QColor warm = QColor::fromRgbF(232 / 255.0f, 114 / 255.0f, 76 / 255.0f);
    const QColor cool = QColor::fromRgbF(127 / 255.0f, 168 / 255.0f, 204 / 255.0f);
    // Switching dictation off dims only the idle icon, to 0.4. Recording and cleaning are tried
    // with enabled false and stay at full opacity, so work under way remains visible. Idle and
    // typing have no tint, which is a null optional and not a colour.
    const std::vector<Case> cases = {
        { DictationState::idle, true, "status-idle", std::nullopt, 1.0 },
        { DictationState::idle, false, "status-idle", std::nullopt, 0.4 },
        { DictationState::recording, false, "status-recording", warm, 1.0 },
        { DictationState::transcribing, true, "status-transcribing", cool, 1.0 },
        { DictationState::cleaning, false, "status-cleaning", cool, 1.0 },
        { DictationState::typing, true, "status-typing", std::nullopt, 1.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        const auto model = StatusIconModel::forState(c.state, c.enabled);
        EXPECT_EQ(model.imageName, QString::fromLatin1(c.image));
        EXPECT_EQ(model.tint, c.tint);
        EXPECT_DOUBLE_EQ(model.opacity, c.opacity);
    }
}

// "Quenvale" is the same in both languages, while the other top-level titles change with the
// translator.
TEST(MainMenuModel, followsTheUiLanguageExceptTheFixedTitles)
{
    const auto it = MainMenuModel::entries(italian);
    const auto en = MainMenuModel::entries(english);
    EXPECT_EQ(titles(it), (QStringList { "Quenvale", "Modifica", "Finestra" }));
    EXPECT_EQ(titles(en), (QStringList { "Quenvale", "Edit", "Window" }));
    EXPECT_EQ(titles(it[0].submenu),
        (QStringList { "Impostazioni…", "---", "Esci da Quenvale" }));
    EXPECT_EQ(titles(en[1].submenu), (QStringList { "Undo", "Redo", "---", "Cut", "Copy", "Paste", "Select All" }));
    EXPECT_EQ(titles(it[2].submenu), (QStringList { "Chiudi", "Minimizza", "Ingrandisci" }));
    EXPECT_EQ(titles(en[2].submenu), (QStringList { "Close", "Minimize", "Maximize" }));
    EXPECT_EQ(en[1].submenu[1].shortcut, QStringLiteral("Ctrl+Shift+Z"));
    EXPECT_EQ(en[2].submenu[0].shortcut, QStringLiteral("Ctrl+W"));
    EXPECT_EQ(en[2].submenu[1].shortcut, QStringLiteral("Ctrl+M"));
    // Maximize is the one window entry without keys.
    EXPECT_TRUE(en[2].submenu[2].shortcut.isEmpty());
}

TEST(MenuBuilder, qtMenuMirrorsTheModelAndDispatchesChoices)
{
    auto in = baseInputs();
    // A newest record that is present but empty, so the paste entry must reach the Qt menu
    // disabled.
    in.lastFinalText = QString();
    in.microphones = { { QStringLiteral("mic-a"), QStringLiteral("Mic A") } };
    in.defaultMicrophone = QStringLiteral("mic-a");
    QMenu menu;
    std::vector<std::pair<MenuAction, QVariant>> chosen;
    MenuBuilder::fill(&menu, StatusMenuModel::entries(in, italian),
        [&](MenuAction a, const QVariant& p) { chosen.emplace_back(a, p); });

    const auto actions = menu.actions();
    // Separators are actions too, so the 13 entries of the model give 13 actions. The assertion
    // also guards the indexes used below.
    ASSERT_EQ(actions.size(), 13);
    EXPECT_EQ(actions[2]->text().section(QLatin1Char('\t'), 0, 0), QStringLiteral("&Incolla ultima trascrizione"));
    EXPECT_FALSE(actions[2]->isEnabled());
    EXPECT_TRUE(actions[3]->isSeparator());
    ASSERT_NE(actions[5]->menu(), nullptr);
    QAction* mic = actions[5]->menu()->actions().at(0);
    EXPECT_TRUE(mic->isChecked());
    // trigger() runs the action as a click would, without the menu being shown.
    mic->trigger();
    ASSERT_EQ(actions[6]->menu()->actions().size(), 15);
    // Row 13 is the mixed language, whose payload is the code "misto" and not its title.
    actions[6]->menu()->actions().at(13)->trigger();
    actions[0]->trigger();

    // The choices arrive in the order of the triggers: microphone, language, main window.
    ASSERT_EQ(chosen.size(), 3u);
    EXPECT_EQ(chosen[0].first, MenuAction::selectMic);
    EXPECT_EQ(chosen[0].second.toString(), QStringLiteral("mic-a"));
    EXPECT_EQ(chosen[1].first, MenuAction::selectLanguage);
    EXPECT_EQ(chosen[1].second.toString(), QStringLiteral("misto"));
    EXPECT_EQ(chosen[2].first, MenuAction::openMainWindow);
}

// What a menu draws for each of its entries with keys: the text after the tab is the keys' name.
class DrawnMenu final : public QMenu {
public:
    // Asks Qt for the text a style would draw, where a visible shortcut is appended after a tab.
    // initStyleOption is protected in QMenu, which is why this is a subclass. Entries without keys
    // add nothing to the list.
    QStringList drawnKeys()
    {
        QStringList keys;
        for (QAction* action : actions()) {
            QStyleOptionMenuItem option;
            initStyleOption(&option, action);
            if (option.text.contains(QLatin1Char('\t')))
                keys << option.text.section(QLatin1Char('\t'), 1);
        }
        return keys;
    }
};

// The keys a menu shows are named as Linux names them: Super, not Qt's "Meta".
TEST(MenuBuilder, theMenusShowTheirKeysWithTheLinuxNames)
{
    auto in = baseInputs();
    in.lastFinalText = QStringLiteral("ciao");
    DrawnMenu status;
    MenuBuilder::fill(&status, StatusMenuModel::entries(in, italian), [](MenuAction, const QVariant&) {});
    // The model's "Ctrl+Meta+V" must be drawn as "Ctrl+Super+V"; the other two sets of keys read
    // the same either way.
    EXPECT_EQ(status.drawnKeys().join(QStringLiteral(" | ")), QStringLiteral("Ctrl+Super+V | Ctrl+' | Ctrl+Q"));

    const auto main = MainMenuModel::entries(italian);
    DrawnMenu edit;
    MenuBuilder::fill(&edit, main[1].submenu, [](MenuAction, const QVariant&) { });
    EXPECT_EQ(edit.drawnKeys().join(QStringLiteral(" | ")),
        QStringLiteral("Ctrl+Z | Ctrl+Shift+Z | Ctrl+X | Ctrl+C | Ctrl+V | Ctrl+A"));
    // With no tab in the action's own text, the keys drawn above can only come from the shortcut
    // set on the action.
    for (QAction* action : edit.actions())
        EXPECT_FALSE(action->text().contains(QLatin1Char('\t'))) << "Qt's own names agree: the title stays alone";
}

// Each entry of a menu gets an Alt+letter no sibling has: a word's first letter first, its own ampersands kept.
TEST(MenuMnemonics, EachEntryGetsAFreeLetterAndKeepsItsAmpersands)
{
    struct Case {
        const char* name;
        QStringList titles;
        QStringList expected;
    };
    // Earlier titles choose first. "Impostazioni…" takes I, so "Incolla ultima trascrizione" falls
    // to the U of its second word; after "Copia" takes C, "Chiudi" has no second word and uses its
    // H. With A and B gone, a third title "a" stays unmarked. A literal ampersand is doubled,
    // because Qt reads a single one as the mark.
    const QList<Case> cases {
        { "first letters", { QStringLiteral("Apri"), QStringLiteral("Esci") },
            { QStringLiteral("&Apri"), QStringLiteral("&Esci") } },
        { "a taken first letter moves to the next word",
            { QStringLiteral("Impostazioni…"), QStringLiteral("Incolla ultima trascrizione") },
            { QStringLiteral("&Impostazioni…"), QStringLiteral("Incolla &ultima trascrizione") } },
        { "then any letter", { QStringLiteral("Copia"), QStringLiteral("Chiudi") },
            { QStringLiteral("&Copia"), QStringLiteral("C&hiudi") } },
        { "case does not matter", { QStringLiteral("edit"), QStringLiteral("Esci") },
            { QStringLiteral("&edit"), QStringLiteral("E&sci") } },
        { "an ampersand stays text", { QStringLiteral("Dati & privacy") },
            { QStringLiteral("&Dati && privacy") } },
        { "no free letter, no mark", { QStringLiteral("ab"), QStringLiteral("ba"), QStringLiteral("a") },
            { QStringLiteral("&ab"), QStringLiteral("&ba"), QStringLiteral("a") } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Letters are taken within one call only: A and E are free again in later cases.
        EXPECT_EQ(MenuMnemonics::assign(c.titles), c.expected);
    }
}

} // namespace
