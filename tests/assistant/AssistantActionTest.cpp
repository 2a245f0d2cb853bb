/*
 * Follows the assistant's actions from the record they arrive as to the change they make:
 * conversion that refuses or tidies records, the summary shown for a snippet, and the performing
 * of an action on the dictionary, the cleanup level and the open section. The performing tests
 * share the process-wide standard store, so what one leaves there the next one finds, unless the
 * fixture or the test resets it. Storing a snippet is tested apart, on a file in a temporary
 * folder.
 */
#include "core/SettingsKeys.h"
#include "assistant/AssistantAction.h"
#include "assistant/AssistantChatModel.h"

#include "core/AccountScope.h"
#include "core/Settings.h"
#include "core/SnippetsFile.h"
#include "mainwindow/MainNavigator.h"
#include "platform/UserDefaults.h"
#include "support/PlantedDefaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

using DTO = AuthClient::AssistantActionDTO;

// Fills in the type alone, so that each test adds just the fields its case is about; used as it
// is, it stands for a record that came without its payload.
DTO record(const QString& type)
{
    DTO dto;
    dto.type = type;
    return dto;
}

TEST(AssistantAction, ConversionKeepsOnlyValidRecords)
{
    DTO terms = record(QStringLiteral("add_dictionary_terms"));
    // Terms are trimmed and the empty ones dropped, while the order stays.
    terms.terms = QStringList { QStringLiteral("  Kubernetes "), QString(), QStringLiteral("Quenvale") };
    EXPECT_EQ(AssistantAction::from(terms)->terms,
        (QStringList { QStringLiteral("Kubernetes"), QStringLiteral("Quenvale") }));
    // More than twenty terms do not make the record invalid: of t0 to t24, t0 to t19 are kept and
    // the last five dropped.
    QStringList many;
    for (int i = 0; i < 25; ++i)
        many.append(QStringLiteral("t%1").arg(i));
    terms.terms = many;
    EXPECT_EQ(AssistantAction::from(terms)->terms, many.mid(0, 20));
    // A list with nothing left after trimming gives no action at all, the same as a record that
    // carries no list.
    terms.terms = QStringList { QStringLiteral("  ") };
    EXPECT_FALSE(AssistantAction::from(terms));
    EXPECT_FALSE(AssistantAction::from(record(QStringLiteral("add_dictionary_terms"))));

    // Spaces around a value are forgiven but case is not: " light " passes and "Light" fails. A
    // term may be any text that is not blank, and an unknown type is refused.
    const struct {
        const char* type;
        const char* value;
        bool valid;
    } rows[] = {
        { "set_style_level", " light ", true },
        { "set_style_level", "Light", false },
        { "set_style_level", "strong", false },
        { "open_section", "snippets", true },
        { "open_section", "Snippets", false },
        { "open_section", "home", false },
        { "remove_dictionary_term", "  ", false },
        { "remove_dictionary_term", " Foo ", true },
        { "make_coffee", "now", false },
    };
    for (const auto& row : rows) {
        DTO dto = record(QString::fromUtf8(row.type));
        // One value goes into all three fields, so a row needs no word on which field its type
        // reads.
        dto.level = dto.section = dto.term = QString::fromUtf8(row.value);
        EXPECT_EQ(AssistantAction::from(dto).has_value(), row.valid) << row.type << " " << row.value;
    }
    DTO level = record(QStringLiteral("set_style_level"));
    // The rows above tell only whether an action came out; here the level it carries must be the
    // trimmed one.
    level.level = QStringLiteral(" light ");
    EXPECT_EQ(AssistantAction::from(level)->level, QStringLiteral("light"));

    // A trigger alone is not enough: blank text makes the snippet invalid.
    DTO snippet = record(QStringLiteral("add_snippet"));
    snippet.trigger = QStringLiteral("firma");
    snippet.text = QStringLiteral("  ");
    EXPECT_FALSE(AssistantAction::from(snippet));
    EXPECT_EQ(AssistantAction::list(std::nullopt).size(), 0);
    // An invalid record is left out without taking the others with it: the unknown "x" goes, the
    // level stays.
    EXPECT_EQ(AssistantAction::list(QList<DTO> { record(QStringLiteral("x")), level }).size(), 1);
}

TEST(AssistantAction, SnippetPreviewIsCutAtFortyEightCharacters)
{
    AssistantAction action;
    action.kind = AssistantAction::Kind::addSnippet;
    action.trigger = QStringLiteral("firma");
    // The text is 30 + 1 + 29 = 60 characters. The line break is shown as a space and counts as
    // one, so 30 + 1 leaves room for 17 of the b's before the ellipsis.
    action.text = QString(30, QLatin1Char('a')) + QLatin1Char('\n') + QString(29, QLatin1Char('b'));
    EXPECT_EQ(action.summary(),
        QStringLiteral("Creo lo snippet «firma» → ") + QString(30, QLatin1Char('a')) + QLatin1Char(' ')
            + QString(17, QLatin1Char('b')) + QStringLiteral("…"));
    // Exactly 48 characters is still within the limit: nothing is cut and no ellipsis is added.
    action.text = QString(48, QLatin1Char('c'));
    EXPECT_EQ(action.summary(), QStringLiteral("Creo lo snippet «firma» → ") + QString(48, QLatin1Char('c')));
    EXPECT_EQ(cleanupLevelLabel(QStringLiteral("light")), QStringLiteral("Leggera"));
    // A level without a label is shown under its own name.
    EXPECT_EQ(cleanupLevelLabel(QStringLiteral("odd")), QStringLiteral("odd"));
}

class AssistantActionPerform : public ::testing::Test {
protected:
    // The standard store outlives each test, so terms left by an earlier one would change the
    // replies. Only the dictionary is emptied here; a test that depends on another setting writes
    // it itself.
    void SetUp() override { setDictionaryText(QString(), UserDefaults::standard()); }
    static AssistantAction terms(QStringList list)
    {
        AssistantAction a;
        a.kind = AssistantAction::Kind::addDictionaryTerms;
        a.terms = std::move(list);
        return a;
    }
    // The main window's navigation the actions open sections in.
    MainNavigator sections;
};

TEST_F(AssistantActionPerform, DictionaryAddsIgnoreCaseAndRemovesEveryMatch)
{
    // Stray spaces and an empty line, as in text typed by hand: reading the terms back must give
    // two clean ones.
    setDictionaryText(QStringLiteral("  Kubernetes \n\nGitLab"), UserDefaults::standard());
    EXPECT_EQ(terms({ QStringLiteral("kubernetes") }).perform(sections, UserDefaults::standard()),
        AssistantActionResult::done(QStringLiteral("Erano già nel dizionario.")));
    // New terms are compared with the saved ones, not with each other, so two spellings of one
    // word are both added, after the terms already there.
    EXPECT_EQ(terms({ QStringLiteral("Zig"), QStringLiteral("ZIG") }).perform(sections, UserDefaults::standard()),
        AssistantActionResult::done(QStringLiteral("Aggiunti al dizionario: Zig, ZIG.")));
    EXPECT_EQ(dictionaryTerms(UserDefaults::standard()),
        (QStringList {
            QStringLiteral("Kubernetes"), QStringLiteral("GitLab"), QStringLiteral("Zig"), QStringLiteral("ZIG") }));
    AssistantAction remove;
    remove.kind = AssistantAction::Kind::removeDictionaryTerm;
    // One removal takes out both Zig and ZIG, and the reply quotes the term as it was asked for,
    // not as it was saved.
    remove.term = QStringLiteral("zig");
    EXPECT_EQ(remove.perform(sections, UserDefaults::standard()),
        AssistantActionResult::done(QStringLiteral("Tolto «zig» dal dizionario.")));
    EXPECT_EQ(dictionaryTerms(UserDefaults::standard()),
        (QStringList { QStringLiteral("Kubernetes"), QStringLiteral("GitLab") }));
    // Nothing is left to remove the second time, which is still a done result and not a failure.
    EXPECT_EQ(remove.perform(sections, UserDefaults::standard()),
        AssistantActionResult::done(QStringLiteral("«zig» non era nel dizionario.")));
}

// A change that cannot be saved is reported as a failure, and nothing shows it as made: the
// dictionary keeps its saved terms, the cleanup level its saved level, now and after a later save.
TEST_F(AssistantActionPerform, AChangeThatCannotBeSavedIsReportedAndNotShown)
{
    const QStringList saved { QStringLiteral("Kubernetes"), QStringLiteral("Zig") };
    const struct {
        const char* name;
        bool readable; // the file can still be read; only its replacement fails
    } rows[] = { { "a folder in the file's place", false } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        setDictionaryText(saved.join(u'\n'), UserDefaults::standard());
        // Differs from the "none" the action asks for, so a level that slipped through would be
        // seen below.
        writeSetting(UserDefaults::standard(), SettingsKeys::cleanupLevel, QStringLiteral("medium"));
        AssistantAction remove;
        remove.kind = AssistantAction::Kind::removeDictionaryTerm;
        remove.term = QStringLiteral("zig");
        AssistantAction level;
        level.kind = AssistantAction::Kind::setStyleLevel;
        level.level = QStringLiteral("none");
        std::optional<AssistantActionResult> added;
        std::optional<AssistantActionResult> removed;
        std::optional<AssistantActionResult> levelResult;
        QStringList termsMeanwhile;
        std::optional<QString> levelMeanwhile;
        if (row.readable) {
            added = terms({ QStringLiteral("Helm") }).perform(sections, UserDefaults::standard());
            removed = remove.perform(sections, UserDefaults::standard());
            levelResult = level.perform(sections, UserDefaults::standard());
            termsMeanwhile = dictionaryTerms(UserDefaults::standard());
            levelMeanwhile = UserDefaults::standard().stringValue(SettingsKeys::cleanupLevel.name());
        } else {
            const QString path = UserDefaults::standard().filePath();
            const QString aside = path + QStringLiteral(".aside");
            // The file has to move away first, since the folder takes its very path. Saving then
            // fails because a folder cannot be replaced by a file, and the saved contents wait
            // aside untouched.
            ASSERT_TRUE(QFile::rename(path, aside));
            ASSERT_TRUE(QDir().mkdir(path));
            added = terms({ QStringLiteral("Helm") }).perform(sections, UserDefaults::standard());
            levelResult = level.perform(sections, UserDefaults::standard());
            // Only an empty folder can be removed, so this also fails if a save left something
            // inside. It must go before the rename back, as QFile::rename does not overwrite what
            // is at the target.
            ASSERT_TRUE(QDir().rmdir(path));
            ASSERT_TRUE(QFile::rename(aside, path));
        }
        const AssistantActionResult notSaved
            = AssistantActionResult::failed(QStringLiteral("Non sono riuscito a salvare il dizionario."));
        EXPECT_EQ(added, notSaved);
        if (row.readable) {
            EXPECT_EQ(removed, notSaved);
            EXPECT_EQ(termsMeanwhile, saved) << "a change that was not saved is shown";
            EXPECT_EQ(levelMeanwhile, QStringLiteral("medium"));
        }
        EXPECT_EQ(levelResult,
            AssistantActionResult::failed(QStringLiteral("Non sono riuscito a salvare il livello di pulizia.")));
        // A later save writes nothing of the failed changes, and takes nothing away.
        ASSERT_TRUE(plantStoredValue(UserDefaults::standard(), QStringLiteral("assistantTestLaterSave"), true));
        EXPECT_EQ(dictionaryTerms(UserDefaults::standard()), saved);
        EXPECT_EQ(UserDefaults::standard().stringValue(SettingsKeys::cleanupLevel.name()), QStringLiteral("medium"));
        // A second store opened on the same path shows what reached the disk, where the checks
        // above ask the store that saw the failed changes.
        UserDefaults fromDisk(UserDefaults::standard().filePath());
        EXPECT_EQ(fromDisk.stringValue(SettingsKeys::cleanupLevel.name()), QStringLiteral("medium"));
        EXPECT_EQ(dictionaryText(fromDisk), std::optional<QString>(saved.join(u'\n')));
        // Takes the planted key out again, so that it does not stay in the shared store for later
        // tests.
        removeStoredValue(UserDefaults::standard(), QStringLiteral("assistantTestLaterSave"));
    }
}

TEST_F(AssistantActionPerform, SectionAndLevelAreApplied)
{
    AssistantAction open;
    open.kind = AssistantAction::Kind::openSection;
    open.section = MainSection::snippets;
    EXPECT_EQ(open.perform(sections, UserDefaults::standard()),
        AssistantActionResult::done(QStringLiteral("Aperta la sezione Snippet.")));
    // The reply alone would not prove the move: the navigator handed to the action must now be at
    // that section.
    EXPECT_EQ(sections.section(), MainSection::snippets);
    AssistantAction level;
    level.kind = AssistantAction::Kind::setStyleLevel;
    level.level = QStringLiteral("none");
    // The level lands in the store the action was handed, and the snapshot of that store reads it.
    QTemporaryDir folder;
    // Declared after the folder, so the store is destroyed before the folder is deleted.
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.json")));
    // A different level in the standard store tells the two apart: an action writing there would
    // turn medium into none, and a snapshot reading there would give medium.
    writeSetting(UserDefaults::standard(), SettingsKeys::cleanupLevel, QStringLiteral("medium"));
    EXPECT_EQ(level.perform(sections, defaults),
        AssistantActionResult::done(QStringLiteral("Pulizia AI impostata su Nessuna.")));
    EXPECT_EQ(defaults.stringValue(SettingsKeys::cleanupLevel.name()), QStringLiteral("none"));
    EXPECT_EQ(UserDefaults::standard().stringValue(SettingsKeys::cleanupLevel.name()), QStringLiteral("medium"));
    EXPECT_EQ(AssistantChatModel::settingsSnapshot(MainSection::snippets, defaults).value(QStringLiteral("styleLevel")),
        QStringLiteral("none"));
    // The fixture does not reset this setting, so the test removes it itself.
    removeSetting(UserDefaults::standard(), SettingsKeys::cleanupLevel);
}

TEST(AssistantSnippets, ReplacesATriggerAndNeverOverwritesAFileItCannotRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("snippets.json"));
    QString error;
    // A missing file starts from the template.
    ASSERT_TRUE(storeSnippet(path, QStringLiteral("firma"), QStringLiteral("Anna"), &error)) << error.toStdString();
    const Snippets first = loadSnippetsFile(path);
    EXPECT_EQ(first.value(QStringLiteral("firma")), QStringLiteral("Anna"));
    // More than the one snippet just stored: the template's own entries are written along with it.
    EXPECT_GT(first.size(), 1);
    ASSERT_TRUE(storeSnippet(path, QStringLiteral("firma"), QStringLiteral("Anna Rossi"), &error));
    const Snippets second = loadSnippetsFile(path);
    // The same count with a new text means that the trigger was replaced, not added a second time.
    EXPECT_EQ(second.size(), first.size());
    EXPECT_EQ(second.value(QStringLiteral("firma")), QStringLiteral("Anna Rossi"));

    // A file the user broke by hand stays as it is, and the failure is reported.
    QFile broken(path);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Begins with a complete pair and breaks after it, so a reader that kept what it could parse
    // would be caught rewriting the file.
    broken.write("{ \"firma\": \"Anna\", oops");
    // Closing flushes the text to disk before storeSnippet reads it, and lets the same object be
    // opened again for reading below.
    broken.close();
    EXPECT_FALSE(storeSnippet(path, QStringLiteral("x"), QStringLiteral("y"), &error));
    EXPECT_FALSE(error.isEmpty());
    ASSERT_TRUE(broken.open(QIODevice::ReadOnly));
    // Compared byte for byte, so even a mere reformatting of the broken text would fail.
    EXPECT_EQ(broken.readAll(), QByteArray("{ \"firma\": \"Anna\", oops"));
}

} // namespace
