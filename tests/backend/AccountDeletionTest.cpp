// Deleting an account leaves nothing of it on the backend: rows, audio files, and the teams it owned.
#include "BackendCalls.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace {

class AccountDeletionTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(backend.start()) << backend.error().toStdString(); }

    HttpResponse call(const QByteArray& method, const QString& path, const QByteArray& body = {},
        const QString& token = {}, const QByteArray& contentType = "application/json")
    {
        return backendCall(backend, method, path, body, token, contentType);
    }

    QString teamCode(const QString& token)
    {
        return jsonOf(call("GET", QStringLiteral("/api/team"), {}, token))
            .value(QStringLiteral("team"))
            .toObject()
            .value(QStringLiteral("invite_code"))
            .toString();
    }

    BackendProcess backend;
};

TEST_F(AccountDeletionTest, TheAccountsAudioFilesGoWithIt)
{
    const QString token = backend.signUp(QStringLiteral("audio@example.com"));
    const QString other = backend.signUp(QStringLiteral("other@example.com"));
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const QByteArray push = QStringLiteral(R"({"device":"d1","items":[{"id":"memo1","kind":"import","device":"d1",)"
                                           R"("created_at":%1,"updated_at":%1,"text":"una nota"}]})")
                                .arg(now)
                                .toUtf8();
    for (const QString& owner : { token, other }) {
        ASSERT_EQ(call("POST", QStringLiteral("/api/audios/push"), push, owner).status, 200);
        ASSERT_EQ(
            call("POST", QStringLiteral("/api/audios/memo1/audio"), "OggS audio", owner, "audio/ogg").status, 200);
    }
    const QDir audios(backend.databasePath() + QStringLiteral(".audios"));
    ASSERT_EQ(audios.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 2);

    ASSERT_EQ(call("DELETE", QStringLiteral("/api/auth/account"), {}, token).status, 204);
    EXPECT_EQ(audios.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1) << "the deleted account's files remain";
    EXPECT_EQ(call("GET", QStringLiteral("/api/audios/memo1/audio"), {}, other).body, QByteArray("OggS audio"))
        << "the other account keeps its own";
}

TEST_F(AccountDeletionTest, ATeamItOwnedAloneClosesAndOneWithMembersIsHandedOn)
{
    const QString alone = backend.signUp(QStringLiteral("alone@example.com"));
    ASSERT_EQ(call("POST", QStringLiteral("/api/team"), R"({"name":"Solo"})", alone).status, 200);
    ASSERT_EQ(call("POST", QStringLiteral("/api/team/terms"), R"({"term":"Kubernetes"})", alone).status, 200);
    const QString soloCode = teamCode(alone);
    ASSERT_FALSE(soloCode.isEmpty());

    const QString owner = backend.signUp(QStringLiteral("owner@example.com"));
    const QString member = backend.signUp(QStringLiteral("member@example.com"));
    ASSERT_EQ(call("POST", QStringLiteral("/api/team"), R"({"name":"Studio"})", owner).status, 200);
    const QString studioCode = teamCode(owner);
    ASSERT_EQ(call("POST", QStringLiteral("/api/team/join"),
                  QStringLiteral(R"({"code":"%1"})").arg(studioCode).toUtf8(), member)
                  .status,
        200);

    ASSERT_EQ(call("DELETE", QStringLiteral("/api/auth/account"), {}, alone).status, 204);
    ASSERT_EQ(call("DELETE", QStringLiteral("/api/auth/account"), {}, owner).status, 204);

    const QString stranger = backend.signUp(QStringLiteral("stranger@example.com"));
    const HttpResponse joined = call(
        "POST", QStringLiteral("/api/team/join"), QStringLiteral(R"({"code":"%1"})").arg(soloCode).toUtf8(), stranger);
    EXPECT_EQ(joined.status, 404) << "the invite code still opens the deleted owner's team and its terms";
    EXPECT_EQ(call("GET", QStringLiteral("/api/team/terms"), {}, stranger).status, 404);

    const QJsonObject team
        = jsonOf(call("GET", QStringLiteral("/api/team"), {}, member)).value(QStringLiteral("team")).toObject();
    EXPECT_EQ(team.value(QStringLiteral("role")).toString(), QStringLiteral("owner"))
        << "the remaining member takes the team on";
}

} // namespace
