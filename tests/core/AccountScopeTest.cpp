/*
 * Pins down how an identity becomes an account scope and how settings and files are divided by it.
 * The user id, or failing that the e-mail, is hashed into a scope name, which then serves as the
 * suffix of settings keys and as a folder name under users/. The migration cases plant data
 * without a scope, run one migration and check what was moved, copied or left alone, and whether a
 * flag now keeps it from running again. The last cases drive handleAccountChange, which runs the
 * migrations and the follow-up steps together. Cases write through defaults() and read the same
 * values back through UserDefaults::standard(), so they act on one shared store.
 */
#include "core/SettingsKeys.h"
#include "core/AccountScope.h"
#include "core/AccountChangeSteps.h"

#include "DefaultsFixture.h"
#include "platform/UserDefaults.h"
#include "support/TestFiles.h"
#include "core/AppFolders.h"
#include "core/SettingChanges.h"
#include "support/TestEnvironment.h"
#include "support/LogLines.h"
#include "support/PlantedDefaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

// The hash is 64-bit FNV-1a: start from the offset basis and, for each byte, xor it in and
// multiply by the prime. The hex text is not padded, so "id:abc" gives 15 digits and not 16, and
// nothing may count on a fixed length. Scopes name folders and keys on disk, so a change in these
// values would cut users off from their data.
TEST(AccountScope, Fnv1aHexWorkedValues)
{
    struct Row {
        const char* name;
        QString input;
        QString expected;
    };
    const Row rows[] = {
        { "empty text is the offset basis", QString(), QStringLiteral("cbf29ce484222325") },
        { "leading zero digit dropped", QStringLiteral("id:abc"), QStringLiteral("7ce9b450de12eea") },
        { "single byte", QStringLiteral("a"), QStringLiteral("af63dc4c8601ec8c") },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(fnv1aHex(row.input), row.expected);
    }
}

TEST(AccountScope, ScopeFromIdentity)
{
    const QString emailScope = accountScope(std::nullopt, QStringLiteral("ada@example.com"));
    struct Row {
        const char* name;
        std::optional<QString> userId;
        std::optional<QString> email;
        QString expected;
    };
    // The scope is "u" plus the hash of "id:" and the trimmed id, or "e" plus the hash of "email:"
    // and the trimmed, lower-case address. For the id "abc" that is "u" plus the value worked out
    // above, which the rest of the cases use literally. An id keeps its case because two ids may
    // differ only in that, while a blank id counts as none and lets the e-mail decide.
    const Row rows[] = {
        { "user id", QStringLiteral("abc"), std::nullopt, QStringLiteral("u7ce9b450de12eea") },
        { "user id trimmed", QStringLiteral(" abc \n"), QStringLiteral("x@y.z"), QStringLiteral("u7ce9b450de12eea") },
        { "user id keeps its case", QStringLiteral("ABC"), std::nullopt,
            QStringLiteral("u") + fnv1aHex(QStringLiteral("id:ABC")) },
        { "blank id falls to the e-mail", QStringLiteral("  "), QStringLiteral("ada@example.com"), emailScope },
        { "e-mail case and blanks ignored", std::nullopt, QStringLiteral("  Ada@Example.COM\n"), emailScope },
        { "nothing", std::nullopt, std::nullopt, QStringLiteral("anon") },
        { "empty e-mail", QString(), QString(), QStringLiteral("anon") },
    };
    EXPECT_TRUE(emailScope.startsWith(QLatin1Char('e')));
    // The kind of identity goes into the hashed text as well as into the first letter, which keeps
    // ids and addresses apart even when their text is the same.
    EXPECT_EQ(emailScope, QStringLiteral("e") + fnv1aHex(QStringLiteral("email:ada@example.com")));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(accountScope(row.userId, row.email), row.expected);
    }
    // An id that equals an address never collides with that address's scope.
    EXPECT_NE(accountScope(QStringLiteral("ada@example.com"), std::nullopt), emailScope);
}

class AccountStorage : public DefaultsFixture { };

TEST_F(AccountStorage, PerAccountKeysAndDictionary)
{
    // Without an identity nothing gets a suffix: the dictionary sits under its plain key and the
    // data folder is the application folder itself.
    EXPECT_EQ(currentAccountScope(UserDefaults::standard()), QStringLiteral("anon"));
    writeSetting(defaults(), SettingsKeys::dictionary, QStringLiteral("plain"));
    EXPECT_EQ(dictionaryText(defaults()), QStringLiteral("plain"));
    EXPECT_EQ(userDataDirectory(UserDefaults::standard()), appSupportDirectory());

    // An account of this run only: its folder is made at first use, whatever earlier cases (or repeats)
    // made for theirs.
    static int runs = 0;
    const QString userId = QStringLiteral("per-account-keys-%1").arg(++runs);
    const QString scope = accountScope(userId, std::nullopt);
    const QString folder = appSupportDirectory() + QStringLiteral("/users/") + scope;
    // Checked before anything asks for the folder, so that its existence further down can be put
    // down to userDataDirectory.
    EXPECT_FALSE(QFileInfo::exists(folder));
    writeSetting(defaults(), SettingsKeys::authUserId, userId);
    EXPECT_EQ(perAccountKey(SettingsKeys::dictionary.name(), UserDefaults::standard()), QStringLiteral("dictionary.") + scope);
    // The plain dictionary written above is not used as a fallback: a new account starts with no
    // value, and does not see words that belong to nobody or to somebody else.
    EXPECT_EQ(dictionaryText(defaults()), std::nullopt);
    EXPECT_EQ(userDataDirectory(UserDefaults::standard()), folder);
    // Asking for the path also creates the folder, so callers can write into it straight away.
    EXPECT_TRUE(QFileInfo(userDataDirectory(UserDefaults::standard())).isDir());

    QStringList heard;
    QObject listener;
    // The listener names the plain setting, although the write below goes to the account's own
    // key. The direct connection runs it inside setDictionaryText, so the result can be checked
    // without an event loop.
    onSettingChanged(
        defaults(), SettingsKeys::dictionary, &listener, [&](const QString& text) { heard << text; },
        Qt::DirectConnection);
    setDictionaryText(QStringLiteral("uno\ndue"), defaults());
    EXPECT_EQ(defaults().object(QStringLiteral("dictionary.") + scope).toString(), QStringLiteral("uno\ndue"));
    EXPECT_EQ(heard, QStringList { QStringLiteral("uno\ndue") }) << "heard as the account's dictionary";

    QTemporaryDir dir;
    // No user id was written to this store, so its dictionary goes to the plain key: the account
    // is read from the store in question, not from the standard one.
    UserDefaults other(dir.filePath(QStringLiteral("other.json")));
    setDictionaryText(QStringLiteral("altro"), other);
    EXPECT_EQ(other.object(SettingsKeys::dictionary.name()).toString(), QStringLiteral("altro"));
    EXPECT_EQ(heard.size(), 1) << "another store's change is that store's";
}

TEST_F(AccountStorage, StatsMigrationMovesFilesCopiesKeysAndSetsItsFlag)
{
    QTemporaryDir support;
    writeFile(support.filePath(QStringLiteral("history.jsonl")), "{\"a\":1}\n");
    writeFile(support.filePath(QStringLiteral("reward-log.jsonl")), "r\n");
    writeSetting(defaults(), SettingsKeys::dictationCount, 7);
    // A fraction, to show that the copy keeps the value as it is and does not cut it down to a
    // whole number.
    plantStoredValue(defaults(), SettingsKeys::usagePendingSeconds.name(), 12.5);

    // With no user id there is no scope to move to. The flag has to stay unset, or the data would
    // be stranded when an account does sign in.
    migrateStatsToScope(defaults(), support.path());
    EXPECT_FALSE(defaults().contains(SettingsKeys::statsScopeMigratedV1.name())) << "no user id: skipped";

    writeSetting(defaults(), SettingsKeys::authUserId, QStringLiteral("abc"));
    // The account already has 3 of its own while the plain key says 99. The scoped value must win,
    // so that the migration does not overwrite newer figures.
    plantStoredValue(defaults(), QStringLiteral("usagePendingDictations.u7ce9b450de12eea"), 3);
    writeSetting(defaults(), plainName(SettingsKeys::usagePendingDictations), 99);
    migrateStatsToScope(defaults(), support.path());

    // Files and keys are treated differently: the files are moved, so the old path is empty
    // afterwards, while the values are copied and the plain ones stay.
    const QString destination = support.filePath(QStringLiteral("users/u7ce9b450de12eea"));
    EXPECT_EQ(readFile(destination + QStringLiteral("/history.jsonl")), QByteArray("{\"a\":1}\n"));
    EXPECT_TRUE(QFileInfo::exists(destination + QStringLiteral("/reward-log.jsonl")));
    EXPECT_FALSE(QFileInfo::exists(support.filePath(QStringLiteral("history.jsonl"))));
    EXPECT_EQ(defaults().integerValue(QStringLiteral("dictationCount.u7ce9b450de12eea")), 7);
    EXPECT_EQ(defaults().integerValue(SettingsKeys::dictationCount.name()), 7) << "the plain key stays";
    EXPECT_EQ(defaults().doubleValue(QStringLiteral("usagePendingSeconds.u7ce9b450de12eea")), 12.5);
    EXPECT_EQ(defaults().integerValue(QStringLiteral("usagePendingDictations.u7ce9b450de12eea")), 3);
    EXPECT_TRUE(defaults().boolValue(SettingsKeys::statsScopeMigratedV1.name()));

    // A second account after the first migrated receives nothing.
    writeFile(support.filePath(QStringLiteral("history.jsonl")), "later\n");
    // The flag belongs to the store and not to one account. Once set, a history file that turns up
    // in the old place stays there and is not given to whoever signs in next.
    writeSetting(defaults(), SettingsKeys::authUserId, QStringLiteral("second"));
    migrateStatsToScope(defaults(), support.path());
    EXPECT_TRUE(QFileInfo::exists(support.filePath(QStringLiteral("history.jsonl"))));
}

TEST_F(AccountStorage, StatsMigrationFlagStaysUnsetWhenAMoveFails)
{
    QTemporaryDir support;
    writeFile(support.filePath(QStringLiteral("history.jsonl")), "h\n");
    writeSetting(defaults(), SettingsKeys::authUserId, QStringLiteral("abc"));
    // A file where the destination folder should be makes the move fail.
    writeFile(support.filePath(QStringLiteral("users/u7ce9b450de12eea")), "in the way");

    // The move fails, so the file must still be in its old place and the flag unset; that missing
    // flag is what lets a later call try again.
    migrateStatsToScope(defaults(), support.path());
    EXPECT_TRUE(QFileInfo::exists(support.filePath(QStringLiteral("history.jsonl"))));
    EXPECT_FALSE(defaults().contains(SettingsKeys::statsScopeMigratedV1.name()));

    // Clears the obstacle and makes the folder in advance, which also shows that an existing
    // destination folder does not stop the move.
    QFile::remove(support.filePath(QStringLiteral("users/u7ce9b450de12eea")));
    QDir().mkpath(support.filePath(QStringLiteral("users/u7ce9b450de12eea")));
    migrateStatsToScope(defaults(), support.path());
    EXPECT_TRUE(QFileInfo::exists(support.filePath(QStringLiteral("users/u7ce9b450de12eea/history.jsonl"))));
    EXPECT_TRUE(defaults().boolValue(SettingsKeys::statsScopeMigratedV1.name()));
}

TEST_F(AccountStorage, StylesMigrationCopiesThenRemovesPlainKeys)
{
    plantStoredValue(defaults(), QStringLiteral("styleTone-work"), QStringLiteral("formal"));
    plantStoredValue(defaults(), QStringLiteral("styleTone-email"), QStringLiteral("excited"));
    writeSetting(defaults(), SettingsKeys::authUserId, QStringLiteral("abc"));
    // The account has its own tone for e-mail but none for work. The plain "formal" is therefore
    // copied, while the plain "excited" loses to the scoped "casual".
    plantStoredValue(defaults(), QStringLiteral("styleTone-email.u7ce9b450de12eea"), QStringLiteral("casual"));

    migrateStylesToScope(defaults());
    EXPECT_EQ(
        defaults().object(QStringLiteral("styleTone-work.u7ce9b450de12eea")).toString(), QStringLiteral("formal"));
    EXPECT_EQ(
        defaults().object(QStringLiteral("styleTone-email.u7ce9b450de12eea")).toString(), QStringLiteral("casual"));
    // Both plain keys go, including the one whose value was not used; here the migration differs
    // from that of the stats, which keeps the plain values.
    EXPECT_FALSE(defaults().contains(QStringLiteral("styleTone-work")));
    EXPECT_FALSE(defaults().contains(QStringLiteral("styleTone-email")));
    EXPECT_TRUE(defaults().boolValue(SettingsKeys::styleScopeMigratedV1.name()));
}

TEST_F(AccountStorage, MemoryMigrationCopiesFilesAndKeysAndWaitsForItsOwner)
{
    QTemporaryDir support;
    // Each file holds its own name as content, so the check below also catches a file copied under
    // the wrong name. The last two must stay behind: one has a name that is not migrated, the
    // other is a style file without the .txt ending.
    for (const char* name :
        { "snippets.json", "prompt.txt", "style-work.txt", "rules-code.txt", "notes.txt", "style-work.md" })
        writeFile(support.filePath(QString::fromLatin1(name)), name);
    writeSetting(defaults(), SettingsKeys::dictionary, QStringLiteral("plain terms"));
    plantStoredValue(defaults(), SettingsKeys::teamDictionary.name(), QStringLiteral("team"));
    writeSetting(defaults(), SettingsKeys::authUserId, QStringLiteral("abc"));
    writeSetting(defaults(), SettingsKeys::authEmail, QStringLiteral("someone@example.com"));
    writeSetting(defaults(), SettingsKeys::memoryMigrationOwnerEmail, QStringLiteral(" Owner@Example.com "));
    plantStoredValue(defaults(), QStringLiteral("dictionary.u7ce9b450de12eea"), QStringLiteral("already scoped"));

    // Somebody else is signed in, so nothing is copied. The flag stays unset too, otherwise this
    // sign-in would use up the one run meant for the owner.
    EXPECT_FALSE(migrateMemoryToScope(defaults(), support.path()));
    EXPECT_FALSE(defaults().contains(SettingsKeys::memoryScopedMigrated.name()));

    writeSetting(defaults(), SettingsKeys::authEmail, QStringLiteral("OWNER@example.com"));
    EXPECT_TRUE(migrateMemoryToScope(defaults(), support.path()));
    const QString destination = support.filePath(QStringLiteral("users/u7ce9b450de12eea/"));
    for (const char* name : { "snippets.json", "prompt.txt", "style-work.txt", "rules-code.txt" }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(readFile(destination + QString::fromLatin1(name)), QByteArray(name));
        EXPECT_TRUE(QFileInfo::exists(support.filePath(QString::fromLatin1(name)))) << "copied, not moved";
    }
    EXPECT_FALSE(QFileInfo::exists(destination + QStringLiteral("notes.txt")));
    EXPECT_FALSE(QFileInfo::exists(destination + QStringLiteral("style-work.md")));
    // A dictionary the account already has is kept, while the team dictionary, which it lacks, is
    // copied from the plain key.
    EXPECT_EQ(
        defaults().object(QStringLiteral("dictionary.u7ce9b450de12eea")).toString(), QStringLiteral("already scoped"));
    EXPECT_EQ(defaults().object(QStringLiteral("teamDictionary.u7ce9b450de12eea")).toString(), QStringLiteral("team"));
    // This flag is the number 1, where those of the other migrations are checked as booleans.
    EXPECT_EQ(defaults().object(SettingsKeys::memoryScopedMigrated.name()), QVariant::fromValue(qint64(1)));
    EXPECT_FALSE(migrateMemoryToScope(defaults(), support.path())) << "runs once";
}

TEST_F(AccountStorage, ShareWordsFollowsTheSignedInAccount)
{
    // With no e-mail there is no account to keep the choice for, so not even a default is written.
    migrateShareWordsToScope(defaults());
    EXPECT_FALSE(defaults().contains(SettingsKeys::shareWordsEnabled.name()));

    // Neither key exists yet, so sharing starts as on, under the plain key and the account's. The
    // suffix here is the trimmed, lower-case address itself and not a hashed scope.
    writeSetting(defaults(), SettingsKeys::authEmail, QStringLiteral(" Ada@Example.com"));
    migrateShareWordsToScope(defaults());
    EXPECT_TRUE(defaults().boolValue(SettingsKeys::shareWordsEnabled.name()));
    EXPECT_TRUE(defaults().boolValue(QStringLiteral("shareWordsEnabled.ada@example.com")));

    // The setter also updates the account's own copy, which is the one that later calls go by.
    setShareWordsEnabled(false, defaults());
    EXPECT_FALSE(defaults().boolValue(QStringLiteral("shareWordsEnabled.ada@example.com")));
    // Writes the plain key alone, the state left when another account had sharing on. The
    // migration then has to bring back this account's own choice, which is off.
    writeSetting(defaults(), SettingsKeys::shareWordsEnabled, true);
    migrateShareWordsToScope(defaults());
    EXPECT_FALSE(defaults().boolValue(SettingsKeys::shareWordsEnabled.name()));
}

// Steps that write what they were asked into a transcript.
class TranscriptSteps final : public AccountChangeSteps {
public:
    // Keeps a reference, so the list must outlive the steps; the case below declares it first for
    // that reason.
    explicit TranscriptSteps(QStringList& transcript)
        : m_transcript(transcript)
    {
    }
    void refreshLifetimeStats() override { m_transcript << QStringLiteral("stats"); }
    void applySyncIdentity() override { m_transcript << QStringLiteral("sync"); }
    void showAudiosSyncIntro() override { m_transcript << QStringLiteral("intro"); }
    void refreshConnectorTerms() override { m_transcript << QStringLiteral("connectors"); }
    void startMCPPasses() override { m_transcript << QStringLiteral("mcp"); }

private:
    QStringList& m_transcript;
};

TEST_F(AccountStorage, AccountChangeRunsTheStepsInOrderThenAnnouncesTheSwitch)
{
    QStringList transcript;
    const auto steps = std::make_shared<TranscriptSteps>(transcript);
    // The standard store outlives this case, so the connection is tied to a local listener. It is
    // declared after the transcript and goes first, and no later signal can reach a list that no
    // longer exists.
    QObject listener;
    QObject::connect(&UserDefaults::standard(), &UserDefaults::accountSwitched, &listener,
        [&] { transcript << QStringLiteral("switched"); });

    writeSetting(defaults(), SettingsKeys::authUserId, QStringLiteral("abc"));
    // The order matters to those who listen: when accountSwitched is heard, the four steps before
    // it have already run for the new account.
    handleAccountChange(steps);
    // The audios sync's introduction comes later, on the main thread.
    EXPECT_EQ(transcript,
        (QStringList { QStringLiteral("stats"), QStringLiteral("sync"), QStringLiteral("connectors"),
            QStringLiteral("mcp"), QStringLiteral("switched") }));
    // The followers find the new account's files under its own folder.
    EXPECT_EQ(userDataDirectory(UserDefaults::standard()), appSupportDirectory() + QStringLiteral("/users/u7ce9b450de12eea"));
    // The migrations are part of the account change, and their flags are set although this case
    // planted nothing to move.
    EXPECT_TRUE(defaults().boolValue(SettingsKeys::statsScopeMigratedV1.name()));
    EXPECT_TRUE(defaults().boolValue(SettingsKeys::styleScopeMigratedV1.name()));
}

// Without subsystems that follow it, an account change still moves the per-account data, and says what it skipped.
TEST_F(AccountStorage, AccountChangeWithNullStepsMovesTheDataAndLogsEachSkippedStep)
{
    LogMark mark;
    writeSetting(defaults(), SettingsKeys::authUserId, QStringLiteral("abc"));
    // The null steps do no work of their own but log each call, so a missing subsystem can be seen
    // in the log.
    handleAccountChange(std::make_shared<NullAccountChangeSteps>());
    EXPECT_TRUE(defaults().boolValue(SettingsKeys::statsScopeMigratedV1.name()));
    // The introduction of the audios sync is not in this list because it comes later than the
    // other four steps, on the main thread.
    for (const char* step :
        { "refreshLifetimeStats", "applySyncIdentity", "refreshConnectorTerms", "startMCPPasses" }) {
        SCOPED_TRACE(step);
        EXPECT_TRUE(mark.since().contains(QStringLiteral("cambio di account senza %1").arg(QLatin1String(step))));
    }
}
