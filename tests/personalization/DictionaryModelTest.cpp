/*
 * Drives the dictionary model through its public calls and checks the rows, texts, toasts and
 * settings that come out. The model is given its account, desktop, packs and team backend as
 * roles, while the personal and team terms live in the process-wide UserDefaults::standard(),
 * which the fixture clears around every test. A test fills the store before load(); later writes
 * reach the model through reloadDictionary() or on a later turn of the event loop. The team tests
 * talk to a running backend process, so they wait for teamBusy() to fall before checking what the
 * server answered.
 */
#include "core/AccountScope.h"
#include "core/Localization.h"
#include "core/SettingsKeys.h"
#include "personalization/PackStore.h"
#include "personalization/TeamTerms.h"
#include "personalization/sections/DictionaryModel.h"
#include "personalization/sections/ServerTeamBackend.h"
#include "platform/UserDefaults.h"
#include "TeamAccounts.h"
#include "support/DesktopTestHelpers.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>

namespace {
using Row = DictionaryModel::Row;
using Source = DictionaryModel::Source;
using namespace TeamDictionaryClient;

// The account as the test signs it in: the fixture's token as it is at each question, the learned terms given.
class TestDictionaryAccount final : public DictionaryAccount {
public:
    TestDictionaryAccount(const std::optional<QString>& token, QStringList learned)
        : m_token(token)
        , m_learned(std::move(learned))
    {
    }
    [[nodiscard]] std::optional<QString> token() const override { return m_token; }
    [[nodiscard]] QStringList automaticTerms() const override { return m_learned; }

private:
    // Held by reference, so assigning the fixture's currentToken changes what the next token()
    // call answers without building a new model. The optional passed in has to outlive the
    // account.
    const std::optional<QString>& m_token;
    QStringList m_learned;
};

// Keeps what the model confirms and copies.
class RecordingDictionaryDesktop final : public DictionaryDesktop {
public:
    void confirm(const QString& text) override { toasts.append(text); }
    void copy(const QString& text) override { copied = text; }
    QStringList toasts;
    QString copied;
};

class DictionaryModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The user id goes first, so the clearing writes below run with no account set. TearDown
        // uses the opposite order: it clears while an id written by the test, such as utente-b, is
        // still in force.
        removeSetting(UserDefaults::standard(), SettingsKeys::authUserId);
        setDictionaryText(QString(), UserDefaults::standard());
        storeTeamTerms(UserDefaults::standard(), {});
        // roles() hands the model the real StoredPacks, so a pack left in the store would add a
        // "pack" filter and change the expected lists.
        DictionaryPacks::remove();
    }
    void TearDown() override
    {
        setDictionaryText(QString(), UserDefaults::standard());
        storeTeamTerms(UserDefaults::standard(), {});
        removeSetting(UserDefaults::standard(), SettingsKeys::authUserId);
    }
    DictionaryModel::Roles roles(QStringList autoTerms = {})
    {
        // The backend stays null here; teamRoles() fills it in. The desktop is shared with the
        // fixture, which is how a test can read the toasts after handing the roles over.
        return { nullptr, std::make_shared<TestDictionaryAccount>(currentToken, std::move(autoTerms)), desktop,
            std::make_shared<StoredPacks>() };
    }
    std::optional<QString> currentToken;
    std::shared_ptr<RecordingDictionaryDesktop> desktop = std::make_shared<RecordingDictionaryDesktop>();
};

TEST_F(DictionaryModelTest, PersonalTermsAddAndRemove)
{
    // Three irregularities in one text: an empty line, spaces around b and a carriage return
    // before the newline. Splitting, trimming and dropping blanks leaves a, b, c.
    setDictionaryText(QStringLiteral("a\n\n  b \r\nc"), UserDefaults::standard());
    DictionaryModel model(UserDefaults::standard(), roles(), std::nullopt);
    model.load();
    EXPECT_EQ(model.terms(), (QStringList { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") }));
    model.addWord(QStringLiteral("d"));
    // Adding a word writes the whole list back in its tidied form, so the blank line and the stray
    // spaces are gone from the store as well.
    EXPECT_EQ(dictionaryText(UserDefaults::standard()), QStringLiteral("a\nb\nc\nd"));
    // Words are trimmed before they are compared, and the comparison is case-sensitive: once "
    // Foo\t" is stored as Foo, Foo is refused but foo can still be added.
    EXPECT_TRUE(model.canAdd(QStringLiteral(" Foo ")));
    model.addWord(QStringLiteral(" Foo\t"));
    EXPECT_FALSE(model.canAdd(QStringLiteral("Foo")));
    EXPECT_TRUE(model.canAdd(QStringLiteral("foo")));
    model.addWord(QStringLiteral("a"));
    EXPECT_EQ(model.terms().count(QStringLiteral("a")), 1);
    // A stored text may hold duplicates that addWord would not create. Removing x takes out both
    // copies, so "x\ny\nx" becomes "y". The reload is explicit because the model would otherwise
    // hear of the write only on a later turn.
    setDictionaryText(QStringLiteral("x\ny\nx"), UserDefaults::standard());
    model.reloadDictionary();
    model.removePersonalWord(QStringLiteral("x"));
    EXPECT_EQ(dictionaryText(UserDefaults::standard()), QStringLiteral("y"));
}

TEST_F(DictionaryModelTest, RowsOfEachFilterAndTheBannerChips)
{
    setDictionaryText(QStringLiteral("ALPHA\nbeta"), UserDefaults::standard());
    DictionaryModel model(UserDefaults::standard(),
        roles({ QStringLiteral("beta"), QStringLiteral("Alpha"), QStringLiteral("alpha"), QStringLiteral("gamma") }),
        std::nullopt);
    model.load();
    const QList<Row> all = model.rows();
    // A word that is both personal and learned keeps one row per source, as beta does here; rows
    // are not merged by text.
    EXPECT_EQ(all.first(), (Row { QStringLiteral("ALPHA"), Source::personale }));
    EXPECT_TRUE(all.contains(Row { QStringLiteral("beta"), Source::personale }));
    EXPECT_TRUE(all.contains(Row { QStringLiteral("beta"), Source::automatico }));
    model.selectFilter(QStringLiteral("personal"));
    EXPECT_EQ(model.rows().size(), 2);
    EXPECT_EQ(
        model.filterIds(), (QStringList { QStringLiteral("all"), QStringLiteral("personal"), QStringLiteral("team") }));
    // Alpha and alpha are left out because ALPHA is already in the second list and case is ignored
    // here, unlike in canAdd. Only beta remains, and four fixed names fill the banner up to five
    // chips.
    EXPECT_EQ(DictionaryModel::bannerChips({ QStringLiteral("beta"), QStringLiteral("Alpha"), QStringLiteral("alpha") },
                  { QStringLiteral("ALPHA") }),
        (QStringList { QStringLiteral("beta"), QStringLiteral("Quenvale"), QStringLiteral("Orlenz"),
            QStringLiteral("Kanban"), QStringLiteral("Cloudflare") }));
}

TEST_F(DictionaryModelTest, DemonstrationTermsNeverReachTheStore)
{
    setDictionaryText(QStringLiteral("vero"), UserDefaults::standard());
    // A list given as the third argument stands in for the stored dictionary. Both edits below act
    // on a model in this mode, so the stored text must still be exactly "vero" afterwards.
    DictionaryModel model(UserDefaults::standard(), roles(), QStringList { QStringLiteral("Demo") });
    model.load();
    model.addWord(QStringLiteral("Nuovo"));
    model.removePersonalWord(QStringLiteral("Demo"));
    EXPECT_EQ(dictionaryText(UserDefaults::standard()), QStringLiteral("vero"));
    EXPECT_EQ(model.panelState(), DictionaryModel::PanelState::signedOut);
}

// The stored dictionary changed elsewhere (the assistant, the MCP sync, the team's copy) and the account switch reach
// the model by themselves, on a later turn than the change.
TEST_F(DictionaryModelTest, TheModelFollowsTheStoredDictionaryAndTheAccountSwitch)
{
    DictionaryModel model(UserDefaults::standard(), roles(), std::nullopt);
    model.load();
    int changes = 0;
    QObject::connect(&model, &DictionaryModel::changed, [&changes] { ++changes; });
    setDictionaryText(QStringLiteral("uno\ndue"), UserDefaults::standard());
    EXPECT_EQ(changes, 0) << "heard in the middle of the write";
    ASSERT_TRUE(waitFor([&] { return model.terms() == QStringList { QStringLiteral("uno"), QStringLiteral("due") }; }));
    const struct {
        const char* name;
        std::function<void()> change;
    } changesElsewhere[] = {
        { "the team's copy", [] { storeTeamTerms(UserDefaults::standard(), { QStringLiteral("Squadra") }); } },
        { "the account switch", [] { UserDefaults::standard().announceAccountSwitched(); } },
    };
    for (const auto& c : changesElsewhere) {
        SCOPED_TRACE(c.name);
        // The counter runs on across the cases, so each one compares with its own starting value
        // rather than with a fixed number.
        const int before = changes;
        c.change();
        ASSERT_TRUE(waitFor([&] { return changes > before; }));
    }
}

// The learn switch is the program-wide setting, on when never set; switching it off keeps the terms
// already learned in the list.
TEST_F(DictionaryModelTest, TheLearnSwitchWritesTheSharedSettingAndKeepsLearnedTerms)
{
    removeSetting(UserDefaults::standard(), SettingsKeys::historyEnabled);
    DictionaryModel model(UserDefaults::standard(), roles({ QStringLiteral("Postgres") }), std::nullopt);
    model.load();
    EXPECT_TRUE(model.historyEnabled());
    model.setHistoryEnabled(false);
    // The key's presence is checked first, so the false read next is a written value and not just
    // the answer for a missing key.
    ASSERT_TRUE(UserDefaults::standard().contains(SettingsKeys::historyEnabled.name()));
    EXPECT_FALSE(UserDefaults::standard().boolValue(SettingsKeys::historyEnabled.name()));
    EXPECT_FALSE(DictionaryModel(UserDefaults::standard(), roles(), std::nullopt).historyEnabled());
    EXPECT_TRUE(model.rows().contains(Row { QStringLiteral("Postgres"), Source::automatico }));
    model.setHistoryEnabled(true);
    EXPECT_TRUE(model.historyEnabled());
    // The fixture does not clear this key, so the test removes it itself to leave the default for
    // the next one.
    removeSetting(UserDefaults::standard(), SettingsKeys::historyEnabled);
}

// The pack shown is the one the section's role holds, whatever file the program's store has.
TEST_F(DictionaryModelTest, ThePackShownIsTheOneItsRoleHolds)
{
    class OnePack final : public InstalledPacks {
    public:
        std::optional<StylePack> style() const override { return std::nullopt; }
        std::optional<DictionaryPack> dictionary() const override
        {
            DictionaryPack pack;
            pack.nome = QStringLiteral("Acme");
            pack.termini = { QStringLiteral("Zentrix") };
            return pack;
        }
    };
    DictionaryModel::Roles given = roles();
    // Only the packs role is replaced. The store holds no pack after SetUp, so the name Acme can
    // come only from this object.
    given.packs = std::make_shared<OnePack>();
    DictionaryModel model(UserDefaults::standard(), given, std::nullopt);
    model.load();
    ASSERT_TRUE(model.pack());
    EXPECT_EQ(model.pack()->nome, QStringLiteral("Acme"));
    EXPECT_TRUE(model.filterIds().contains(QStringLiteral("pack")));
}

TEST_F(DictionaryModelTest, RemovingThePackSelectsPersonal)
{
    PackError refusal;
    ASSERT_FALSE(std::holds_alternative<PackError>(DictionaryPacks::decode(
        R"({"version":1,"nome":"N","azienda":"","creatoIl":"2025-03-01T09:30:00Z","termini":["Zeta"]})")));
    DictionaryModel model(UserDefaults::standard(), roles(), std::nullopt);
    model.load();
    EXPECT_FALSE(model.pack());
    model.selectFilter(QStringLiteral("pack"));
    EXPECT_EQ(model.emptyText(),
        translate(QStringLiteral("Nessun pacchetto importato."), QStringLiteral("No package imported.")));
    // Removing the pack also moves the filter from "pack" to "personal". The toasts are compared
    // as a whole list, so exactly one message is expected.
    model.removePack();
    EXPECT_EQ(model.filter(), QStringLiteral("personal"));
    EXPECT_EQ(desktop->toasts,
        QStringList { translate(QStringLiteral("Pacchetto rimosso"), QStringLiteral("Package removed")) });
}

// The team panel against the real backend.
class DictionaryTeamTest : public DictionaryModelTest {
protected:
    // The base SetUp clears the store before the server starts, and the sign-ups need the running
    // server. Tests choose the signed-in account by assigning currentToken before load().
    void SetUp() override
    {
        DictionaryModelTest::SetUp();
        ASSERT_TRUE(backend.start()) << backend.error().toStdString();
        token = signUp(QStringLiteral("panel@example.com"));
        other = signUp(QStringLiteral("other@example.com"));
        ASSERT_FALSE(token.isEmpty());
    }
    QString signUp(const QString& email) { return signUpOnBackend(backend, email); }
    DictionaryModel::Roles teamRoles()
    {
        DictionaryModel::Roles r = roles();
        r.backend = std::make_shared<ServerTeamBackend>(teamBaseOf(backend));
        return r;
    }
    bool settle(DictionaryModel& model)
    {
        // Replies arrive through the event loop, which waitFor keeps turning. The result is false
        // when the model is still busy at the end of the wait, hence the ASSERT_TRUE around each
        // call.
        return waitFor([&] { return !model.teamBusy(); });
    }

    BackendProcess backend;
    QString token;
    QString other;
};

TEST_F(DictionaryTeamTest, CreateShareCopyAndLeave)
{
    currentToken = token;
    DictionaryModel model(UserDefaults::standard(), teamRoles(), std::nullopt);
    model.load();
    // load() returns before the server has answered, so the panel shows checking until settle()
    // has let the reply in.
    EXPECT_EQ(model.panelState(), DictionaryModel::PanelState::checking);
    ASSERT_TRUE(settle(model));
    EXPECT_EQ(model.panelState(), DictionaryModel::PanelState::noTeam);
    EXPECT_FALSE(model.teamError());

    model.submitCreateTeam(QStringLiteral("  Studio Girasole "));
    ASSERT_TRUE(settle(model));
    ASSERT_EQ(model.panelState(), DictionaryModel::PanelState::member);
    EXPECT_EQ(model.team()->name, QStringLiteral("Studio Girasole"));
    EXPECT_TRUE(desktop->toasts.contains(translate(
        QStringLiteral("Team «Studio Girasole» creato"), QStringLiteral("Team \"Studio Girasole\" created"))));

    model.submitTeamTerm(QStringLiteral("Kubernetes"));
    ASSERT_TRUE(settle(model));
    // The reply to a shared term also updates the local copy in the settings, which is what the
    // rest of the program can read without the server.
    EXPECT_EQ(storedTeamTerms(UserDefaults::standard()), QStringList { QStringLiteral("Kubernetes") });
    model.selectFilter(QStringLiteral("team"));
    EXPECT_EQ(model.rows(), (QList<Row> { { QStringLiteral("Kubernetes"), Source::team } }));
    model.copyInviteCode();
    EXPECT_EQ(desktop->copied, model.team()->inviteCode);

    model.removeRow({ QStringLiteral("Kubernetes"), Source::team });
    // Removing a team row starts a server request, unlike a personal word, which is dropped from
    // the store at once.
    EXPECT_TRUE(model.teamBusy());
    ASSERT_TRUE(settle(model));
    EXPECT_TRUE(storedTeamTerms(UserDefaults::standard()).isEmpty());

    // The user is still a member of Studio Girasole, so the refusal expected is about that
    // membership and not about the code.
    model.submitJoinTeam(QStringLiteral("abcdefgh "));
    ASSERT_TRUE(settle(model));
    EXPECT_EQ(model.teamError(), message(Failure::alreadyInTeam));

    model.leaveTeamAction();
    // The earlier join error disappears as soon as the next action starts, before its reply
    // arrives.
    EXPECT_FALSE(model.teamError());
    ASSERT_TRUE(settle(model));
    EXPECT_EQ(model.panelState(), DictionaryModel::PanelState::noTeam);
    EXPECT_TRUE(
        desktop->toasts.contains(translate(QStringLiteral("Uscito dal team"), QStringLiteral("Left the team"))));
}

TEST_F(DictionaryTeamTest, AReplyAfterAnAccountSwitchIsDropped)
{
    currentToken = token;
    DictionaryModel model(UserDefaults::standard(), teamRoles(), std::nullopt);
    model.load();
    ASSERT_TRUE(settle(model));
    model.submitCreateTeam(QStringLiteral("Squadra A"));
    ASSERT_TRUE(settle(model));
    model.submitTeamTerm(QStringLiteral("Riservato"));
    ASSERT_TRUE(settle(model));
    // The store is emptied by hand, so any team term found at the end must have been written by a
    // reply that came after this point.
    storeTeamTerms(UserDefaults::standard(), {});

    // The fetch of account A is on its way when B signs in: its answer must not land under B.
    model.submitTeamTerm(QStringLiteral("Altro"));
    writeSetting(UserDefaults::standard(), SettingsKeys::authUserId, QStringLiteral("utente-b"));
    // The account role refers to this variable, so from here the model's next question is answered
    // with B's token. identityChanged() comes after both the id and the token are in place.
    currentToken = other;
    model.identityChanged();
    ASSERT_TRUE(settle(model));
    // settle() may end with B's own request, so the loop runs on a little longer to give A's late
    // reply the chance to arrive and be ignored.
    pump(300);
    EXPECT_FALSE(model.team());
    EXPECT_TRUE(storedTeamTerms(UserDefaults::standard()).isEmpty())
        << storedTeamTerms(UserDefaults::standard()).join(u',').toStdString();
    EXPECT_EQ(model.panelState(), DictionaryModel::PanelState::noTeam);
}

} // namespace
