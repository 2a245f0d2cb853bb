/*
 * Follows shared team words from the server's replies to their use in dictation. Pure tests check
 * how replies become values or failures and how requests are built, then a real local backend runs
 * the life of a team with two accounts. The refresher is tested on a virtual clock, once against
 * that backend and otherwise with replies the test holds back and releases. What it stores in the
 * user defaults is the meeting point: the recognition prompt and the final corrections read the
 * words from there, so tests clear that store and the account settings around themselves.
 */
#include "core/AccountScope.h"
#include "core/AccountToken.h"
#include "platform/AudioCapture.h"
#include "platform/AudioTools.h"
#include "dictation/AudioArchive.h"
#include "core/DictationLanguageCheck.h"
#include "personalization/StoredStylePack.h"
#include "dictation/pipeline/HistoryDictationRecords.h"
#include "core/SettingsKeys.h"
#include "dictation/AudioRecorder.h"
#include "dictation/pipeline/PipelineEngineEnvironment.h"
#include "dictation/pipeline/PipelineServices.h"
#include "engines/RecognitionPrompt.h"
#include "platform/Clock.h"
#include "platform/Facility.h"
#include "personalization/TeamTerms.h"
#include "personalization/sections/TeamBackend.h"
#include "personalization/team/TeamDictionaryClient.h"
#include "personalization/team/TeamDictionarySync.h"
#include "platform/UserDefaults.h"
#include "TeamAccounts.h"
#include "support/DesktopTestHelpers.h"
#include "support/InstalledLearningDesktop.h"
#include "support/LogLines.h"
#include "support/ManualClock.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>

#include <gtest/gtest.h>

namespace {
using namespace TeamDictionaryClient;

// Builds a reply that did arrive: the transport error keeps its default, so the readers decide by
// status and body.
HttpResult reply(int status, const QByteArray& body)
{
    HttpResult result;
    result.response.status = status;
    result.response.body = body;
    return result;
}

// A source of the team terms with a fixed token, the current account's scope, and a backend the test gives.
class GivenTeamTerms final : public TeamTermsSource {
public:
    using Fetch = std::function<void(const QString& token, Completion<Terms> done)>;
    GivenTeamTerms(std::optional<QString> token, Fetch fetch)
        : m_token(std::move(token))
        , m_fetch(std::move(fetch))
    {
    }
    // No token stands for a signed-out user.
    std::optional<QString> token() const override { return m_token; }
    // Read from the settings at each call, not kept from construction, so a test can switch
    // account while a request is still open.
    QString scope() const override { return currentAccountScope(UserDefaults::standard()); }
    // The completion is handed over whole: the given function decides when it runs, at once or
    // much later.
    void fetchTerms(const QString& token, Completion<Terms> done) override { m_fetch(token, std::move(done)); }

private:
    std::optional<QString> m_token;
    Fetch m_fetch;
};

const QByteArray kTeam
    = R"({"id":"t1","name":"Studio","invite_code":"ABCD2345","role":"owner","members":1,"terms":0,"max_terms":500})";

// Reading the wrong alternative with std::get throws, so a value where a failure is expected, or
// the reverse, fails the test without a separate check.
TEST(TeamDictionaryClient, RepliesMapToValuesOrFailures)
{
    // Having no team is a normal answer here, whether the member is null or absent; the reader
    // that requires a team turns the same body into a failure below.
    EXPECT_EQ(std::get<std::optional<Team>>(readTeamReply(reply(200, R"({"team":null})"))), std::nullopt);
    EXPECT_EQ(std::get<std::optional<Team>>(readTeamReply(reply(200, "{}"))), std::nullopt);
    EXPECT_EQ(std::get<std::optional<Team>>(readTeamReply(reply(200, "{\"team\":" + kTeam + "}")))->inviteCode,
        QStringLiteral("ABCD2345"));
    QByteArray noCode = kTeam;
    // The comma goes with the member so that the rest stays valid JSON: the failure must come from
    // the missing code, not from a parse error.
    noCode.replace("\"invite_code\":\"ABCD2345\",", "");
    EXPECT_EQ(std::get<Failure>(readTeamReply(reply(200, "{\"team\":" + noCode + "}"))), Failure::offline);
    EXPECT_EQ(std::get<Failure>(readRequiredTeamReply(reply(200, R"({"team":null})"))), Failure::offline);
    // A successful reply without the flag reads as false, not as a failure.
    EXPECT_EQ(std::get<bool>(readFlagReply(reply(200, ""), QStringLiteral("closed"))), false);
    EXPECT_EQ(std::get<bool>(readFlagReply(reply(200, R"({"removed":true})"), QStringLiteral("removed"))), true);
    // The 401 status decides before the body does, otherwise this would read as having no team.
    EXPECT_EQ(std::get<Failure>(readFlagReply(reply(401, R"({"error":"no_team"})"), QStringLiteral("closed"))),
        Failure::unauthorized);
    // A successful reply that lacks the expected term is not taken as added; it counts as a
    // failure.
    EXPECT_EQ(std::get<Failure>(readAddTermReply(reply(200, R"({"removed":true})"))), Failure::offline);
    // All rows go out with status 409, so only the body's code tells them apart. Codes match with
    // exact case, and an unknown code or a body that is not JSON falls back to offline.
    const struct {
        QByteArray body;
        Failure failure;
    } errors[] = {
        { R"({"error":"bad_code"})", Failure::invalidInput },
        { R"({"error":"invalid_code"})", Failure::unknownCode },
        { R"({"error":"Invalid_Code"})", Failure::offline },
        { "not json", Failure::offline },
        { R"({"error":"team_terms_full"})", Failure::termsFull },
        { R"({"error":"owner_cannot_leave"})", Failure::ownerCannotLeave },
    };
    for (const auto& row : errors)
        EXPECT_EQ(std::get<Failure>(readTermsReply(reply(409, row.body))), row.failure) << row.body.toStdString();
    HttpResult lost;
    lost.error = HttpError::timedOut;
    EXPECT_EQ(std::get<Failure>(readTermsReply(lost)), Failure::offline);
    EXPECT_FALSE(message(Failure::invalidInput).isEmpty());
}

TEST(TeamDictionaryClient, RequestsCarryTheTokenAndOneMember)
{
    // Nothing is sent to this address: request() only builds the method, path, headers and body
    // that are checked here.
    const QUrl base(QStringLiteral("http://127.0.0.1:9/api/team"));
    const HttpRequest remove = request(base, Operation::removeTerm, QStringLiteral(" Acme "), QStringLiteral("tok"));
    EXPECT_EQ(remove.method, QByteArray("DELETE"));
    EXPECT_EQ(remove.url.path(), QStringLiteral("/api/team/terms"));
    // The term travels with its spaces; trimming is left to the server, as the backend test below
    // confirms.
    EXPECT_EQ(remove.body, QByteArray(R"({"term":" Acme "})"));
    EXPECT_EQ(remove.timeout, std::chrono::milliseconds(15000));
    EXPECT_TRUE(remove.headers.contains(qMakePair(QByteArray("Authorization"), QByteArray("Bearer tok"))));
    const HttpRequest leave = request(base, Operation::leaveTeam, {}, QStringLiteral("tok"));
    EXPECT_EQ(leave.url.path(), QStringLiteral("/api/team/leave"));
    // An operation without an argument has an empty body and a single header, the one for the
    // token.
    EXPECT_TRUE(leave.body.isEmpty());
    EXPECT_EQ(leave.headers.size(), 1);
}

// Against the real backend: two accounts, one team.
class TeamBackendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(backend.start()) << backend.error().toStdString();
        // Taken only after the start has succeeded, because it is built from the running backend's
        // address.
        teamBase = teamBaseOf(backend);
        owner = signUp(QStringLiteral("owner@example.com"));
        colleague = signUp(QStringLiteral("colleague@example.com"));
        ASSERT_FALSE(owner.isEmpty());
        ASSERT_FALSE(colleague.isEmpty());
    }

    QString signUp(const QString& email) { return signUpOnBackend(backend, email); }

    // Runs one client call and waits for its completion on the main thread.
    template <class T, class Call> Result<T> await(Call call)
    {
        std::optional<Result<T>> out;
        call([&](const Result<T>& result) { out = result; });
        EXPECT_TRUE(waitFor([&] { return out.has_value(); }));
        return out.value_or(Result<T>(Failure::offline));
    }

    // A failed fetch also gives an empty list, so a test that expects a failure must call
    // fetchTerms itself.
    QStringList termsOf(const QString& token)
    {
        const auto result = await<QList<Term>>([&](auto done) { fetchTerms(teamBase, token, done); });
        QStringList texts;
        if (const auto* terms = std::get_if<QList<Term>>(&result))
            for (const Term& t : *terms)
                texts.append(t.term);
        return texts;
    }

    BackendProcess backend;
    QUrl teamBase;
    QString owner;
    QString colleague;
};

TEST_F(TeamBackendTest, CreateJoinShareRemoveAndLeave)
{
    // The same state has two forms: asking for the team succeeds with no value, while asking for
    // its terms fails with noTeam.
    EXPECT_EQ(std::get<std::optional<Team>>(await<std::optional<Team>>([&](auto d) { fetchTeam(teamBase, owner, d); })),
        std::nullopt);
    EXPECT_EQ(std::get<Failure>(await<QList<Term>>([&](auto d) { fetchTerms(teamBase, owner, d); })), Failure::noTeam);

    const auto created
        = await<Team>([&](auto d) { createTeam(teamBase, QStringLiteral("Studio Girasole"), owner, d); });
    ASSERT_TRUE(std::holds_alternative<Team>(created));
    const Team team = std::get<Team>(created);
    EXPECT_EQ(team.name, QStringLiteral("Studio Girasole"));
    EXPECT_EQ(team.role, QStringLiteral("owner"));
    EXPECT_EQ(team.inviteCode.size(), 8);
    // The owner already belongs to a team, so a second one is refused rather than replacing the
    // first.
    EXPECT_EQ(std::get<Failure>(await<Team>([&](auto d) { createTeam(teamBase, QStringLiteral("Altro"), owner, d); })),
        Failure::alreadyInTeam);

    // The code has the right length, so it gets past the format check and fails because no team
    // has it.
    EXPECT_EQ(
        std::get<Failure>(await<Team>([&](auto d) { joinTeam(teamBase, QStringLiteral("ZZZZZZZZ"), colleague, d); })),
        Failure::unknownCode);
    const auto joined = await<Team>([&](auto d) { joinTeam(teamBase, team.inviteCode, colleague, d); });
    ASSERT_TRUE(std::holds_alternative<Team>(joined));
    EXPECT_EQ(std::get<Team>(joined).members, 2);
    EXPECT_EQ(std::get<Team>(joined).role, QStringLiteral("member"));

    // A term sent with spaces reaches the server as sent; the reply is the stored form.
    EXPECT_EQ(std::get<QString>(
                  await<QString>([&](auto d) { addTerm(teamBase, QStringLiteral("  Kubernetes "), owner, d); })),
        QStringLiteral("Kubernetes"));
    EXPECT_EQ(
        std::get<QString>(await<QString>([&](auto d) { addTerm(teamBase, QStringLiteral("Orlenz"), colleague, d); })),
        QStringLiteral("Orlenz"));
    // A term of 101 characters is over the limit and is refused as bad input; the list below shows
    // that nothing was stored.
    EXPECT_EQ(std::get<Failure>(await<QString>([&](auto d) { addTerm(teamBase, QString(101, u'x'), colleague, d); })),
        Failure::invalidInput);
    EXPECT_EQ(termsOf(colleague), (QStringList { QStringLiteral("Kubernetes"), QStringLiteral("Orlenz") }));
    const auto terms = std::get<QList<Term>>(await<QList<Term>>([&](auto d) { fetchTerms(teamBase, colleague, d); }));
    // "mine" depends on who asks: with the colleague's token, the owner's term is not theirs and
    // their own is.
    EXPECT_FALSE(terms[0].mine);
    EXPECT_TRUE(terms[1].mine);
    EXPECT_EQ(terms[0].addedBy, QStringLiteral("owner@example.com"));

    // Any member may remove a term, not just the one who added it.
    EXPECT_TRUE(
        std::get<bool>(await<bool>([&](auto d) { removeTerm(teamBase, QStringLiteral("Kubernetes"), colleague, d); })));
    // Removing it again is not an error: the flag says that nothing was there to remove.
    EXPECT_FALSE(
        std::get<bool>(await<bool>([&](auto d) { removeTerm(teamBase, QStringLiteral("Kubernetes"), colleague, d); })));
    EXPECT_EQ(termsOf(owner), QStringList { QStringLiteral("Orlenz") });

    // The order matters: the owner is held back while the colleague is still a member. The
    // colleague's leaving keeps the team open, so the flag is false; the owner, then alone, closes
    // it by leaving, so the flag is true and a further attempt finds no team.
    EXPECT_EQ(
        std::get<Failure>(await<bool>([&](auto d) { leaveTeam(teamBase, owner, d); })), Failure::ownerCannotLeave);
    EXPECT_FALSE(std::get<bool>(await<bool>([&](auto d) { leaveTeam(teamBase, colleague, d); })));
    EXPECT_TRUE(std::get<bool>(await<bool>([&](auto d) { leaveTeam(teamBase, owner, d); })));
    EXPECT_EQ(std::get<Failure>(await<bool>([&](auto d) { leaveTeam(teamBase, owner, d); })), Failure::noTeam);
    EXPECT_EQ(
        std::get<Failure>(await<QList<Term>>([&](auto d) { fetchTerms(teamBase, QStringLiteral("non-un-token"), d); })),
        Failure::unauthorized);
}

TEST_F(TeamBackendTest, AFullTeamRefusesMoreTerms)
{
    ASSERT_TRUE(std::holds_alternative<Team>(
        await<Team>([&](auto d) { createTeam(teamBase, QStringLiteral("Pieno"), owner, d); })));
    // The terms run from t0 to t499, all different, so they fill exactly 500 places and the next
    // one is the first refused.
    for (int i = 0; i < 500; ++i)
        ASSERT_TRUE(std::holds_alternative<QString>(
            await<QString>([&](auto d) { addTerm(teamBase, QStringLiteral("t%1").arg(i), owner, d); })));
    EXPECT_EQ(std::get<Failure>(
                  await<QString>([&](auto d) { addTerm(teamBase, QStringLiteral("uno di troppo"), owner, d); })),
        Failure::termsFull);
}

// The refresher against the real backend on a virtual clock, and the dictation road reading what it
// stored: a colleague's shared words reach the recognition prompt and correct what the recognizer heard.
TEST_F(TeamBackendTest, SharedTermsReachTheRecognitionPromptAndTheCorrections)
{
    // Stored terms belong to an account scope. Clearing both settings puts the refresher and the
    // dictation code in the same signed-out scope, although the token used for the requests is the
    // owner's.
    removeSetting(UserDefaults::standard(), SettingsKeys::authUserId);
    removeSetting(UserDefaults::standard(), SettingsKeys::authEmail);
    storeTeamTerms(UserDefaults::standard(), {});
    // Runs on an early return from a failed ASSERT too, so the words do not leak into later tests.
    const auto forget = qScopeGuard([] { storeTeamTerms(UserDefaults::standard(), {}); });
    const auto created = await<Team>([&](auto d) { createTeam(teamBase, QStringLiteral("Studio"), owner, d); });
    ASSERT_TRUE(std::holds_alternative<Team>(created));
    ASSERT_TRUE(std::holds_alternative<Team>(
        await<Team>([&](auto d) { joinTeam(teamBase, std::get<Team>(created).inviteCode, colleague, d); })));
    // A failed ASSERT inside the lambda returns from the lambda only; the test then goes on and
    // fails at the list it expects.
    const auto share = [&](const QString& term) {
        ASSERT_TRUE(
            std::holds_alternative<QString>(await<QString>([&](auto d) { addTerm(teamBase, term, colleague, d); })));
    };
    share(QStringLiteral("Zelvantor"));

    // The virtual clock drives only the refresh period. The requests are real, so each one still
    // has to be awaited with waitFor.
    ManualClock clock;
    TeamDictionarySync sync(std::make_shared<GivenTeamTerms>(owner,
                                [this](const QString& token, Completion<QList<Term>> done) {
                                    fetchTerms(teamBase, token, std::move(done));
                                }),
        UserDefaults::standard(), clock);
    sync.start();
    ASSERT_TRUE(waitFor([&] { return !sync.running(); }));
    EXPECT_EQ(storedTeamTerms(UserDefaults::standard()), QStringList { QStringLiteral("Zelvantor") });

    share(QStringLiteral("Quarnebo"));
    // One second short of the period nothing may start; 599 + 1 = 600 seconds starts the second
    // refresh.
    clock.advance(std::chrono::seconds(599));
    EXPECT_FALSE(sync.running()) << "refreshed before its period";
    clock.advance(std::chrono::seconds(1));
    EXPECT_TRUE(sync.running());
    ASSERT_TRUE(waitFor([&] { return !sync.running(); }));
    EXPECT_EQ(storedTeamTerms(UserDefaults::standard()),
        (QStringList { QStringLiteral("Zelvantor"), QStringLiteral("Quarnebo") }));

    // The terms are not passed in: the engines get the same user defaults the refresher wrote to,
    // and must find the words there.
    const auto engines = std::make_shared<PipelineEngineEnvironment>(UserDefaults::standard(),
        HistoryStores::production(std::make_shared<NullAccountToken>(), UserDefaults::standard(), Scheduler::main())
            .history,
        std::make_shared<StoredStylePack>(), std::make_shared<NullDictationLanguageCheck>(), AudioTools::makeNull());
    const QString prompt = RecognitionPrompt::recognitionPrompt(*engines);
    EXPECT_TRUE(prompt.contains(QStringLiteral("Zelvantor")) && prompt.contains(QStringLiteral("Quarnebo")))
        << prompt.toStdString();
    AudioRecorder recorder(Facility<AudioCapture>::get(), Facility<AudioTools>::get());
    const PipelineServices services = PipelineServices::production(recorder,
        HistoryDictationRecords::production(HistoryStores::production(std::make_shared<NullAccountToken>(),
                                                UserDefaults::standard(), Scheduler::main()),
            AudioArchive::ofSignedInAccount(Facility<AudioTools>::get()), installedLearningDesktop()),
        std::make_shared<Injector>(Injector::Facilities {}), engines);
    // Two kinds of repair in one sentence: "selvantor" differs from the shared word by a letter,
    // "quarnebo" only by its capital.
    EXPECT_EQ(services.transforms->finalCorrections(
                  QStringLiteral("domani chiamo selvantor, poi quarnebo"), AppContext::standard),
        QStringLiteral("domani chiamo Zelvantor, poi Quarnebo"));
}

// The refresher on a virtual clock with a scripted backend.
class TeamSyncTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        removeSetting(UserDefaults::standard(), SettingsKeys::authUserId);
        removeSetting(UserDefaults::standard(), SettingsKeys::authEmail);
        storeTeamTerms(UserDefaults::standard(), {});
        // Reset after the store is cleared and before the listener is connected, so the fixture's
        // own write is not counted.
        notices = 0;
        // Every write of a copy of the team's terms, whichever account's: a switch of account writes none.
        listener = std::make_unique<QObject>();
        QObject::connect(&UserDefaults::standard(), &UserDefaults::changed, listener.get(), [this](const QString& stored) {
            // A prefix test, because each account's copy has its own key starting with this name;
            // an exact match would miss writes for a signed-in account.
            if (stored.startsWith(SettingsKeys::teamDictionary.name()))
                ++notices;
        });
    }
    void TearDown() override
    {
        // The listener goes first: destroying it ends the connection, so the clean-up writes no
        // longer reach the counter.
        listener.reset();
        storeTeamTerms(UserDefaults::standard(), {});
        removeSetting(UserDefaults::standard(), SettingsKeys::authUserId);
    }

    // The scripted source answers nothing by itself. It counts the request and keeps the
    // completion, so the refresh stays open until the test calls answer().
    std::unique_ptr<TeamDictionarySync> makeSync(std::optional<QString> token)
    {
        return std::make_unique<TeamDictionarySync>(std::make_shared<GivenTeamTerms>(token,
                                                        [this](const QString&, Completion<QList<Term>> done) {
                                                            ++requests;
                                                            pending.append(std::move(done));
                                                        }),
            UserDefaults::standard(), clock);
    }
    void answer(const Result<QList<Term>>& result)
    {
        ASSERT_FALSE(pending.isEmpty());
        // The oldest request is answered first, and it leaves the list before its completion runs,
        // so a request made from inside that completion joins a consistent list.
        pending.takeFirst()(result);
    }
    // The author and the ownership flag are filler: the refresher stores only the texts, in the
    // order given.
    static QList<Term> terms(const QStringList& texts)
    {
        QList<Term> out;
        for (const QString& t : texts)
            out.append({ t, std::nullopt, false });
        return out;
    }

    // A refresher made in a test body is destroyed before the fixture's members, so the clock
    // outlives it.
    ManualClock clock;
    int requests = 0;
    int notices = 0;
    QList<Completion<QList<Term>>> pending;
    std::unique_ptr<QObject> listener;
};

TEST_F(TeamSyncTest, RefreshesAtStartAndEvery600Seconds)
{
    auto sync = makeSync(QStringLiteral("tok"));
    sync->start();
    // A second start must neither send another request nor arm another timer.
    sync->start();
    EXPECT_EQ(requests, 1);
    // The completion runs inside this call, so the stored list can be checked at once, without
    // waiting.
    answer(terms({ QStringLiteral("A"), QStringLiteral("B") }));
    EXPECT_EQ(storedTeamTerms(UserDefaults::standard()), (QStringList { QStringLiteral("A"), QStringLiteral("B") }));
    EXPECT_EQ(notices, 1);

    clock.advance(std::chrono::seconds(599));
    EXPECT_EQ(requests, 1);
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(requests, 2);
    // A tick while a refresh runs sends nothing.
    clock.advance(std::chrono::seconds(600));
    EXPECT_EQ(requests, 2);
    // The answer to the request sent at 600 seconds arrives at 1200, after the skipped tick. The
    // timer kept its pace, so the next request goes out at 1800.
    answer(terms({ QStringLiteral("A"), QStringLiteral("B") }));
    EXPECT_EQ(notices, 1) << "the same list is not written again";
    clock.advance(std::chrono::seconds(600));
    answer(terms({ QStringLiteral("B"), QStringLiteral("A") }));
    EXPECT_EQ(notices, 2) << "another order is another list";

    // A failed refresh keeps the stored terms; only no team or a refused token empties them.
    clock.advance(std::chrono::seconds(600));
    answer(Failure::offline);
    EXPECT_EQ(storedTeamTerms(UserDefaults::standard()).size(), 2);
    clock.advance(std::chrono::seconds(600));
    // A refused token empties the list, which is the third write, yet the timer goes on and asks
    // again after the next period.
    answer(Failure::unauthorized);
    EXPECT_TRUE(storedTeamTerms(UserDefaults::standard()).isEmpty());
    EXPECT_EQ(notices, 3);
    clock.advance(std::chrono::seconds(600));
    answer(Failure::noTeam);
    // The list was already empty, so having no team changes nothing and causes no write.
    EXPECT_EQ(notices, 3);
}

TEST_F(TeamSyncTest, SignedOutSendsNothingButKeepsTheTimer)
{
    auto sync = makeSync(std::nullopt);
    sync->start();
    EXPECT_EQ(requests, 0);
    // One timer is armed even without a token, and its tick below passes without a request.
    EXPECT_EQ(clock.pending(), 1u);
    clock.advance(std::chrono::seconds(600));
    EXPECT_EQ(requests, 0);
    EXPECT_FALSE(sync->running());
}

// A refresher given no source asks nothing at start or later, and says why once.
TEST_F(TeamSyncTest, WithoutASourceNothingIsAskedAndTheLogSaysWhyOnce)
{
    // Placed before the refresher is built, so that a line logged by the constructor would be
    // counted too.
    const LogMark mark;
    TeamDictionarySync sync(nullptr, UserDefaults::standard(), clock);
    EXPECT_EQ(sync.slotInventory().empty(), QStringList { QStringLiteral("source") });
    sync.start();
    clock.advance(TeamDictionarySync::kInterval);
    EXPECT_FALSE(sync.running());
    // One line in total for the start and the later tick, not one for each.
    EXPECT_EQ(mark.since().count(QStringLiteral("nessun account per i termini del team")), 1);
}

TEST_F(TeamSyncTest, AReplyAfterAnAccountSwitchIsDropped)
{
    writeSetting(UserDefaults::standard(), SettingsKeys::authUserId, QStringLiteral("utente-a"));
    auto sync = makeSync(QStringLiteral("tok"));
    sync->start();
    // The switch happens while the request made for the first account is still open.
    writeSetting(UserDefaults::standard(), SettingsKeys::authUserId, QStringLiteral("utente-b"));
    answer(terms({ QStringLiteral("Segreto di A") }));
    EXPECT_TRUE(storedTeamTerms(UserDefaults::standard()).isEmpty());
    // Dropping the reply must still end the refresh: a tick during a running refresh sends
    // nothing, so one left open would stop all later ones.
    EXPECT_FALSE(sync->running());
    // Going back to the first account shows that the reply was not filed under that account's
    // scope either; the zero count below confirms that no copy was written at all.
    writeSetting(UserDefaults::standard(), SettingsKeys::authUserId, QStringLiteral("utente-a"));
    EXPECT_TRUE(storedTeamTerms(UserDefaults::standard()).isEmpty());
    EXPECT_EQ(notices, 0);
}

} // namespace
