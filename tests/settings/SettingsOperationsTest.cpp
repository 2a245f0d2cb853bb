// The settings operations that change files and keys: the shortcuts sheet, the models folder move, launch
// at login, the account names, the privacy actions and the agents' hook switch.
#include "core/AccountScope.h"
#include "core/SettingsKeys.h"
#include "settings/AccountProfile.h"
#include "settings/AccountReplyGuard.h"
#include "settings/AgentHookSwitch.h"
#include "settings/LaunchAtLogin.h"
#include "settings/ModelsFolderMove.h"
#include "settings/PrivacyActions.h"
#include "settings/ShortcutsSheetModel.h"

#include "account/sync/SessionSyncConsent.h"
#include "core/Localization.h"
#include "platform/KeyTable.h"
#include "platform/UserDefaults.h"
#include "support/FakeSettingsRoles.h"
#include "support/LogLines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace KeyTable;

// Creates the parent folder first, so a test can name a file in a folder that does not exist yet.
// The result of mkpath is not looked at, because a folder that could not be made shows up as a
// failed open. A short write also gives false, and the file is closed when it goes out of scope.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened and an empty file both come back as an empty array, so a test that
// must tell them apart asks QFileInfo::exists as well.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Counts in posts how often the model asks for the shortcut to be registered again. The model is
// declared last because members are built in order and it takes the store and a callback that
// touches posts. The store is the process-wide one: TypingKeysAreRefusedAndChangeNothing needs the
// shortcut keys absent at its start, so values must not carry over from the test before.
struct SheetFixture : ::testing::Test {
    UserDefaults& defaults = UserDefaults::standard();
    int posts = 0;
    ShortcutsSheetModel model { defaults, [this] { ++posts; } };
    // The expected texts, such as "Custom (...)", are English. The language belongs to the whole
    // process, which is why TearDown sets it again after each test.
    void SetUp() override { setAppLanguage(QStringLiteral("en")); }
    void TearDown() override { setAppLanguage(QStringLiteral("it")); }
};

TEST_F(SheetFixture, RecordingOptionSpaceStoresTheCustomShortcutAndAsksForRegistration)
{
    model.toggleEditing();
    // The key code, the modifier mask and the label are handed over separately and end up under
    // separate keys, with the preset set to "custom" to select them.
    ASSERT_TRUE(model.recordCustom(49, flagOption, QStringLiteral("Alt+⌨49")));
    EXPECT_EQ(defaults.integerValue(SettingsKeys::hotkeyCustomKeyCode.name()), 49);
    // The modifiers are stored as the plain number of the mask, so changing the value of
    // flagOption would change the meaning of shortcuts already saved.
    EXPECT_EQ(defaults.integerValue(SettingsKeys::hotkeyCustomModifiers.name()), qint64(0x80000));
    EXPECT_EQ(defaults.stringValue(SettingsKeys::hotkeyCustomLabel.name()), QStringLiteral("Alt+⌨49"));
    EXPECT_EQ(defaults.stringValue(SettingsKeys::hotkeyPreset.name()), QStringLiteral("custom"));
    // Several keys are written but one registration is asked for.
    EXPECT_EQ(posts, 1);
    // An accepted shortcut closes the editor by itself, while a refused one leaves it open.
    EXPECT_FALSE(model.editing());
    const auto options = model.presetOptions();
    // The four presets plus the custom entry, which is added at the end. After a reset the list is
    // back to four.
    ASSERT_EQ(options.size(), 5);
    EXPECT_EQ(options.last().second, QStringLiteral("Custom (Alt+⌨49)"));
    // The chips come from the label, split at the plus sign: "Alt+⌨49" gives "Alt" and "⌨49".
    EXPECT_EQ(model.currentTokens(), (QStringList { QStringLiteral("Alt"), QStringLiteral("⌨49") }));
}

TEST_F(SheetFixture, TypingKeysAreRefusedAndChangeNothing)
{
    model.toggleEditing();
    // Key 40 types a character both bare and with Shift, so taking it as a shortcut would swallow
    // ordinary typing.
    for (const auto& [flags, label] :
        { std::pair { quint64(0), QStringLiteral("K") }, std::pair { flagShift, QStringLiteral("Shift+K") } }) {
        SCOPED_TRACE(label.toStdString());
        EXPECT_FALSE(model.recordCustom(40, flags, label));
        // An assertion, because the next check dereferences the optional message and must not run
        // when it is empty.
        ASSERT_TRUE(model.rejected());
        EXPECT_TRUE(model.rejected()->contains(QStringLiteral("“") + label + QStringLiteral("”")))
            << model.rejected()->toStdString();
        // Still in editing after the refusal, so the user can try another key at once.
        EXPECT_EQ(model.editing(), QStringLiteral("dictation"));
    }
    // All four keys are checked, since a refusal that came after the first write would leave half
    // a shortcut in the store.
    for (const char* key : { "hotkeyPreset", "hotkeyCustomKeyCode", "hotkeyCustomModifiers", "hotkeyCustomLabel" })
        EXPECT_FALSE(defaults.contains(QString::fromUtf8(key))) << key;
    EXPECT_EQ(posts, 0);
    // The pencil twice: chips again and the message gone.
    model.toggleEditing();
    // The first toggle closes the editor and the second opens it again. The message must not
    // survive that round trip.
    model.toggleEditing();
    EXPECT_FALSE(model.rejected());
    EXPECT_EQ(model.editing(), QStringLiteral("dictation"));
}

TEST_F(SheetFixture, ResetRemovesTheCustomEntryAndPresetsPost)
{
    // Key 96 is accepted without modifiers, and without toggleEditing first: recording does not
    // depend on the editor being open.
    ASSERT_TRUE(model.recordCustom(96, 0, QStringLiteral("⌨96")));
    // Set away from its default so that the reset has something to put back.
    writeSetting(defaults, SettingsKeys::holdOptionToDictate, false);
    model.resetToDefaults();
    EXPECT_EQ(model.presetOptions().size(), 4);
    EXPECT_EQ(model.hotkeyPreset(), QStringLiteral("opt-space"));
    EXPECT_TRUE(model.holdOptionToDictate());
    // The key is still in the store after the reset although the custom entry has left the list.
    // Whether a custom shortcut exists therefore cannot be told from contains on this key.
    EXPECT_TRUE(defaults.contains(SettingsKeys::hotkeyCustomKeyCode.name()));
    EXPECT_EQ(model.currentTokens(), (QStringList { QStringLiteral("Alt"), QStringLiteral("Space") }));
    model.choosePreset(QStringLiteral("ctrl-opt-space"));
    // One request each for recordCustom, resetToDefaults and choosePreset. The direct writeSetting
    // above does not go through the model and adds none.
    EXPECT_EQ(posts, 3);
    model.setHoldOptionToDictate(false);
    EXPECT_EQ(posts, 3); // read on every Option event: nothing to register
}

// Neither folder exists until a test writes into it. Both lie under one temporary root, hence on
// one file system, so tests of the copying path set acrossFileSystems on the plan themselves.
struct MoveFixture : ::testing::Test {
    QTemporaryDir root;
    QString oldFolder() const { return root.filePath(QStringLiteral("old")); }
    QString newFolder() const { return root.filePath(QStringLiteral("new")); }
};

TEST_F(MoveFixture, PlanTakesModelFilesByExactExtension)
{
    // Two of these names qualify. "UPPER.GGUF" fails because case counts, and "notes.bin.txt"
    // because the last extension decides.
    for (const char* name : { "ggml-base.bin", "qwen.gguf", "UPPER.GGUF", "notes.bin.txt", "readme.md" })
        ASSERT_TRUE(writeFile(QDir(oldFolder()).filePath(QString::fromUtf8(name)), "model bytes"));
    // A model of the same name already waits at the destination. It must not be overwritten, so
    // the plan lists it under kept instead of moves.
    ASSERT_TRUE(writeFile(QDir(newFolder()).filePath(QStringLiteral("qwen.gguf")), "their own copy"));
    // A folder whose name ends like a model's must not be taken for a file.
    QDir(oldFolder()).mkpath(QStringLiteral("folder.bin"));
    const auto plan = ModelsFolderMove::plan(oldFolder(), newFolder());
    ASSERT_EQ(plan.moves.size(), 1);
    EXPECT_EQ(QFileInfo(plan.moves[0].source).fileName(), QStringLiteral("ggml-base.bin"));
    EXPECT_EQ(plan.kept, QList<QString> { QStringLiteral("qwen.gguf") });
    // The 11 bytes of "model bytes" in ggml-base.bin. The kept qwen.gguf does not count towards
    // the total, or progress could not reach its end.
    EXPECT_EQ(plan.totalBytes, 11);
    // Moving a folder onto itself plans nothing, so no file can be treated as its own destination.
    EXPECT_TRUE(ModelsFolderMove::plan(oldFolder(), oldFolder()).moves.isEmpty());
}

TEST_F(MoveFixture, EveryFileArrivesWholeWithProgress)
{
    // Larger than 3 MiB and not a round size, so a last partial block that got lost would show in
    // the comparison of contents.
    const QByteArray big(3 * 1024 * 1024 + 17, 'x');
    ASSERT_TRUE(writeFile(QDir(oldFolder()).filePath(QStringLiteral("a.bin")), big));
    ASSERT_TRUE(writeFile(QDir(oldFolder()).filePath(QStringLiteral("b.gguf")), "small"));
    // Below zero, so a first report of 0 bytes done passes the check that progress does not go
    // back.
    qint64 last = -1;
    const auto outcome
        = ModelsFolderMove::run(ModelsFolderMove::plan(oldFolder(), newFolder()), [&](qint64 done, qint64 total) {
              EXPECT_GE(done, last);
              // The total covers both files and stays the same in every report: the big one plus
              // the 5 bytes of "small".
              EXPECT_EQ(total, big.size() + 5);
              last = done;
          });
    ASSERT_TRUE(outcome.ok) << outcome.failure.toStdString();
    EXPECT_EQ(last, big.size() + 5);
    EXPECT_EQ(readFile(QDir(newFolder()).filePath(QStringLiteral("a.bin"))), big);
    // Within one file system the source is gone as soon as the run succeeds. A copy across file
    // systems keeps it until removeCopiedSources.
    EXPECT_FALSE(QFileInfo::exists(QDir(oldFolder()).filePath(QStringLiteral("a.bin"))));
}

// A move that fails half way leaves the old folder whole and the new one without a trace of the move.
TEST_F(MoveFixture, AFailedMovePutsEverythingBack)
{
    ASSERT_TRUE(writeFile(QDir(oldFolder()).filePath(QStringLiteral("a.bin")), "first"));
    ASSERT_TRUE(writeFile(QDir(oldFolder()).filePath(QStringLiteral("b.bin")), "second"));
    // Not const, because the test bends one destination afterwards. The planning itself finds
    // nothing wrong, so the failure happens during the run.
    auto plan = ModelsFolderMove::plan(oldFolder(), newFolder());
    ASSERT_EQ(plan.moves.size(), 2);
    // The second destination lies under a plain file: its folder cannot be made, whoever runs the test.
    const QString blocker = root.filePath(QStringLiteral("blocker"));
    ASSERT_TRUE(writeFile(blocker, "not a folder"));
    // moves[0] keeps a good destination and can succeed before this one fails, which gives the run
    // something to undo.
    plan.moves[1].destination = QDir(blocker).filePath(QStringLiteral("sub/b.bin"));
    const auto outcome = ModelsFolderMove::run(plan);
    EXPECT_FALSE(outcome.ok);
    EXPECT_FALSE(outcome.failure.isEmpty());
    // Contents are compared, not just existence: a file put back empty or cut short would be a
    // lost model.
    EXPECT_EQ(readFile(QDir(oldFolder()).filePath(QStringLiteral("a.bin"))), QByteArray("first"));
    EXPECT_EQ(readFile(QDir(oldFolder()).filePath(QStringLiteral("b.bin"))), QByteArray("second"));
    EXPECT_FALSE(QFileInfo::exists(QDir(newFolder()).filePath(QStringLiteral("a.bin"))));
}

// A disk with room for so many bytes, shared by every file written to it; a write past it fails as a full
// disk does.
ModelsFolderMove::Room diskThatFills(std::shared_ptr<qint64> room)
{
    // Answers how many of the requested bytes still fit. The counter is shared through the
    // pointer, so copies of this function draw on the same room. With 1024 left, a request for
    // 4096 gets 1024 and the next one gets 0.
    return [room](qint64 length) {
        // The lower bound of 0 keeps a negative length or room from adding space to the disk.
        const qint64 fits = std::max<qint64>(0, std::min(length, *room));
        *room -= fits;
        return fits;
    };
}

// Hidden files are listed too, so a model's name on a hidden file is not overlooked. A folder that
// does not exist gives an empty list.
QStringList modelNamesIn(const QString& folder)
{
    QStringList names;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
        if (ModelsFolderMove::isModelFile(name))
            names << name;
    return names;
}

// Onto another file system that fills up half way: the old folder stays whole and the new one holds no
// file under a model's name, not even a truncated one, nor a temporary copy.
TEST_F(MoveFixture, ACopyOntoADiskThatFillsLeavesNoModelUnderItsName)
{
    // 2097157 bytes. The rooms below are chosen against this size.
    const QByteArray model(2 * 1024 * 1024 + 5, 'm');
    for (const char* name : { "a.bin", "b.gguf", "c.bin" })
        ASSERT_TRUE(writeFile(QDir(oldFolder()).filePath(QString::fromUtf8(name)), model));
    // No room at all; a stop inside the first file; two whole files and 1048571 bytes of the
    // third; and one byte too few for all three. The last two matter most, because finished copies
    // have to be taken away again.
    for (const qint64 room : { qint64(0), qint64(1024), model.size() + 3 * 1024 * 1024, 3 * model.size() - 1 }) {
        SCOPED_TRACE(room);
        // Planned anew for each room. A copy left behind by the round before would turn up as kept
        // and the plan would no longer hold three moves.
        auto plan = ModelsFolderMove::plan(oldFolder(), newFolder());
        // Both folders are on one file system here, so the copying path has to be asked for.
        plan.acrossFileSystems = true;
        auto left = std::make_shared<qint64>(room);
        const auto outcome = ModelsFolderMove::run(plan, {}, diskThatFills(left));
        EXPECT_FALSE(outcome.ok);
        EXPECT_FALSE(outcome.failure.isEmpty());
        // This list is what removeCopiedSources works from, so after a failure it must be empty or
        // the cleanup could delete the remaining originals.
        EXPECT_TRUE(outcome.copiedSources.isEmpty());
        EXPECT_EQ(modelNamesIn(oldFolder()).size(), 3);
        for (const QString& name : modelNamesIn(oldFolder()))
            EXPECT_EQ(readFile(QDir(oldFolder()).filePath(name)), model) << name.toStdString();
        // Lists every file, hidden ones included, and not just models: a temporary copy under
        // another name would be found as well.
        EXPECT_EQ(QDir(newFolder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }
}

// Across file systems the sources stay until the new folder is in use, and progress moves within a file.
TEST_F(MoveFixture, ACopyReportsProgressWithinAFileAndKeepsTheSourcesUntilTheSwitch)
{
    const QByteArray model(3 * 1024 * 1024 + 17, 'x');
    ASSERT_TRUE(writeFile(QDir(oldFolder()).filePath(QStringLiteral("a.bin")), model));
    auto plan = ModelsFolderMove::plan(oldFolder(), newFolder());
    plan.acrossFileSystems = true;
    QList<qint64> steps;
    const auto outcome = ModelsFolderMove::run(plan, [&](qint64 done, qint64) { steps << done; });
    ASSERT_TRUE(outcome.ok) << outcome.failure.toStdString();
    // There is a single file, so four or more reports mean progress is told while it is being
    // copied, not just before and after.
    EXPECT_GE(steps.size(), 4);
    EXPECT_EQ(steps.last(), model.size());
    EXPECT_EQ(readFile(QDir(newFolder()).filePath(QStringLiteral("a.bin"))), model);
    // The source is still whole after a successful copy. Should the switch to the new folder not
    // happen, the old one can go on being used.
    EXPECT_EQ(readFile(QDir(oldFolder()).filePath(QStringLiteral("a.bin"))), model);
    EXPECT_EQ(outcome.copiedSources, QStringList { QDir(oldFolder()).filePath(QStringLiteral("a.bin")) });
    EXPECT_EQ(QDir(newFolder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("a.bin") });
    // A separate step for the caller, to be taken once the new folder is in use. It deletes the
    // sources named in the outcome.
    ModelsFolderMove::removeCopiedSources(outcome);
    EXPECT_TRUE(modelNamesIn(oldFolder()).isEmpty());
}

TEST(LaunchAtLogin, EntryAppearsAndGoes)
{
    const QString file = LaunchAtLogin::autostartFile();
    EXPECT_TRUE(file.endsWith(QStringLiteral("/autostart/quenvale.desktop")));
    // The test creates and deletes this file for real, so it has to lie in the configuration
    // folder given by the environment.
    EXPECT_TRUE(file.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
    EXPECT_FALSE(LaunchAtLogin::isEnabled());
    ASSERT_TRUE(LaunchAtLogin::setEnabled(true));
    EXPECT_TRUE(LaunchAtLogin::isEnabled());
    const QString text = QString::fromUtf8(readFile(file));
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
    // The opening quote matters for a program path with spaces, which would otherwise be read as a
    // command and its arguments.
    EXPECT_TRUE(text.contains(QStringLiteral("Exec=\"")));
    ASSERT_TRUE(LaunchAtLogin::setEnabled(false));
    // Switching off deletes the entry instead of marking it hidden.
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(LaunchAtLogin::setEnabled(false)); // already off
    // A hidden entry (the desktop's own way to switch it off) counts as off.
    ASSERT_TRUE(writeFile(file, "[Desktop Entry]\nHidden=true\n"));
    // The file exists here, so isEnabled has to read its content and not merely look for it.
    EXPECT_FALSE(LaunchAtLogin::isEnabled());
    QFile::remove(file);
}

TEST(LaunchAtLogin, AnUnwritableFolderIsAFailureWithItsReason)
{
    const QString folder = QFileInfo(LaunchAtLogin::autostartFile()).absolutePath();
    // The folder has to go first, because a plain file cannot take the name of an existing folder.
    QDir(folder).removeRecursively();
    // A file in the folder's place stops the write for any user, root included, which removing
    // permissions would not.
    ASSERT_TRUE(writeFile(folder, "a file where the folder should be"));
    QString error;
    EXPECT_FALSE(LaunchAtLogin::setEnabled(true, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(LaunchAtLogin::isEnabled());
    // Clears the way so that the autostart folder can be created again later.
    QFile::remove(folder);
}

TEST(AccountProfile, InitialsNamesAndScopes)
{
    const AuthUser user { QStringLiteral("7"), QStringLiteral("marta@example.com"), std::nullopt };
    // The first name wins over the address, and its first letter is made a capital.
    EXPECT_EQ(AccountProfile::initials(QStringLiteral("giulia"), user), QStringLiteral("G"));
    // Without a first name the initial comes from the address, and without a user it is a question
    // mark.
    EXPECT_EQ(AccountProfile::initials(QString(), user), QStringLiteral("M"));
    EXPECT_EQ(AccountProfile::initials(QString(), std::nullopt), QStringLiteral("?"));
    // The name is taken as it stands, leading space included. saveNames trims before storing, so a
    // saved name does not bring this case about.
    EXPECT_EQ(AccountProfile::initials(QStringLiteral(" g"), user), QStringLiteral(" "));

    auto& defaults = UserDefaults::standard();
    // Writing the id and address is what makes an account current: the names are stored under a
    // key derived from it.
    writeSetting(defaults, SettingsKeys::authUserId, QStringLiteral("7"));
    writeSetting(defaults, SettingsKeys::authEmail, QStringLiteral("marta@example.com"));
    EXPECT_EQ(AccountProfile::saveNames(QStringLiteral("  Marta\t"), QString(), defaults), QStringLiteral("Marta"));
    EXPECT_EQ(
        defaults.stringValue(perAccountKey(SettingsKeys::accountFirstName.name(), defaults)), QStringLiteral("Marta"));
    EXPECT_FALSE(defaults.stringValue(SettingsKeys::accountFirstName.name())) << "the plain key is for signed out";
    EXPECT_EQ(AccountProfile::loadNames(defaults), (AccountProfile::Names { QStringLiteral("Marta"), QString() }));
    // Another account without names of its own shows none of the first account's.
    writeSetting(defaults, SettingsKeys::authUserId, QStringLiteral("8"));
    // The id alone has changed. The first account's names are still stored under its own key, and
    // the lookup for account 8 finds none.
    EXPECT_EQ(AccountProfile::loadNames(defaults), AccountProfile::Names {});
}

TEST(AccountReplyGuard, AReplyForAnotherAccountOfItsStoreIsDropped)
{
    // A store of its own: the process's never changes account here, so only the store handed can tell.
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.json")));
    // Must come before the guard is built, since the guard compares later answers with the account
    // it found at its construction.
    writeSetting(defaults, SettingsKeys::authUserId, QStringLiteral("1"));
    const AccountReplyGuard same(defaults, QStringLiteral("prova"));
    EXPECT_TRUE(same.stillCurrent());
    const LogMark mark;
    writeSetting(defaults, SettingsKeys::authUserId, QStringLiteral("2"));
    // The same guard gives a different answer now, so the store is read at each call and not just
    // once.
    EXPECT_FALSE(same.stillCurrent());
    EXPECT_TRUE(mark.since().contains(QStringLiteral("risposta di un altro account ignorata (prova)")));
}

TEST(PrivacyActions, PrivateModeTurnsReviewOffAndWithdrawsConsent)
{
    auto& defaults = UserDefaults::standard();
    ScriptedPrivacyData data;
    // The return value is the state the switch ends up in, so a refusal further down reads as
    // false.
    EXPECT_TRUE(PrivacyActions::setSessionSync(true, defaults, data));
    EXPECT_TRUE(isSessionSyncEnabled(defaults));
    EXPECT_TRUE(isSyncConsentGiven(defaults));
    EXPECT_EQ(data.sends, 1) << "turning the review on sends what waits";
    // The argument says whether sharing is on: false enters Private mode and true leaves it.
    PrivacyActions::setPrivacyMode(false, defaults, data);
    EXPECT_FALSE(defaults.boolValue(SettingsKeys::shareWordsEnabled.name()));
    EXPECT_FALSE(isSessionSyncEnabled(defaults));
    // Consent goes along with the switch, so turning the review on later has to give it afresh.
    EXPECT_FALSE(isSyncConsentGiven(defaults));
    EXPECT_EQ(data.drops, 1) << "Private mode empties the queue of sessions not yet sent";
    // In Private mode the review switch cannot be turned on; sharing again leaves it off.
    EXPECT_FALSE(PrivacyActions::setSessionSync(true, defaults, data));
    PrivacyActions::setPrivacyMode(true, defaults, data);
    EXPECT_FALSE(isSessionSyncEnabled(defaults));
    // Neither the refused switch nor the return to sharing sends anything; the one send dates from
    // the first call.
    EXPECT_EQ(data.sends, 1);
    // The queue was emptied once more since the first drop, during the refused switch or the
    // return to sharing.
    EXPECT_EQ(data.drops, 2);
}

TEST(PrivacyActions, ExportNameAndFailuresAreReported)
{
    // Month and day are padded to two digits, 7 March giving 03-07, so the names sort by date.
    EXPECT_EQ(PrivacyActions::suggestedImprintFileName(QDate(2026, 3, 7)),
        QStringLiteral("Quenvale-impronta-vocale-2026-03-07.json"));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("imprint.json"));
    // With no imprint to export the call fails before a file is created, so no empty export is
    // left behind.
    EXPECT_FALSE(PrivacyActions::exportVoiceImprint(std::nullopt, path).ok);
    EXPECT_FALSE(QFileInfo::exists(path));
    // Missing parent folders are not created: exporting into one is reported as a failure.
    EXPECT_FALSE(
        PrivacyActions::exportVoiceImprint(QByteArray("{}"), folder.filePath(QStringLiteral("no/such/x.json"))).ok);
    ASSERT_TRUE(PrivacyActions::exportVoiceImprint(QByteArray("{\"version\":1}"), path).ok);
    EXPECT_EQ(readFile(path), QByteArray("{\"version\":1}"));
}

// Points every path at a temporary root, so the agents' real settings stay untouched. The root
// must be declared before the locations, which are built from it. Neither the home nor the support
// folder exists at the start.
struct HooksFixture : ::testing::Test {
    QTemporaryDir root;
    AgentHookSwitch::Locations locations { root.filePath(QStringLiteral("home")),
        root.filePath(QStringLiteral("support/hooks")) };
};

TEST_F(HooksFixture, ConnectWritesBothAgentsAndDisconnectKeepsTheUsersOwnEntries)
{
    EXPECT_FALSE(AgentHookSwitch::agentHooksInPlace(locations));
    // A hook under an event and an unrelated setting, both the user's own. Connecting and
    // disconnecting has to merge around them, not replace the file.
    const QByteArray own
        = R"({"hooks":{"Stop":[{"hooks":[{"type":"command","command":"my-own-hook"}]}]},"theme":"dark"})";
    ASSERT_TRUE(writeFile(locations.claudeSettings(), own));
    const LogMark mark;
    EXPECT_TRUE(AgentHookSwitch::setAgentHooks(true, locations));
    EXPECT_TRUE(mark.since().contains(QStringLiteral("AGENT hook: installati → collegato")));
    // This agent had no file before, and connecting creates it.
    EXPECT_TRUE(QFileInfo::exists(locations.codexHooks()));
    EXPECT_TRUE(AgentHookSwitch::agentHooksInPlace(locations));
    // The first backup holds the user's own file.
    EXPECT_EQ(readFile(locations.claudeSettings() + QStringLiteral(".quenvale-backup")), own);

    // False is the resulting state, disconnected, and not a failure.
    EXPECT_FALSE(AgentHookSwitch::setAgentHooks(false, locations));
    EXPECT_TRUE(mark.since().contains(QStringLiteral("AGENT hook: rimossi → scollegato")));
    const QString claude = QString::fromUtf8(readFile(locations.claudeSettings()));
    EXPECT_TRUE(claude.contains(QStringLiteral("my-own-hook")));
    EXPECT_TRUE(claude.contains(QStringLiteral("\"theme\"")));
    // The program's entries are recognised by the path of its script, so no trace of that path may
    // remain.
    EXPECT_FALSE(claude.contains(locations.hookScript()));
    // Never overwritten: the backup is still the user's original, not the program's connected file.
    EXPECT_EQ(readFile(locations.claudeSettings() + QStringLiteral(".quenvale-backup")), own);
}

TEST_F(HooksFixture, DisconnectingWithNothingInstalledWritesNothing)
{
    // Disconnecting must not create what it would clean: no settings file for either agent, and no
    // backup of a file that was not there.
    EXPECT_FALSE(AgentHookSwitch::setAgentHooks(false, locations));
    EXPECT_FALSE(QFileInfo::exists(locations.claudeSettings()));
    EXPECT_FALSE(QFileInfo::exists(locations.claudeSettings() + QStringLiteral(".quenvale-backup")));
    EXPECT_FALSE(QFileInfo::exists(locations.codexHooks()));
}

} // namespace
