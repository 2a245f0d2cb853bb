// The account's synced data around a change of account: the audios sync it was handed is stopped at a switch and
// pushed before a sign-out; with none, the Null one says so and the sign-out goes on at once.
#include "account/AccountAudiosSync.h"
#include "account/ProgramAccountSyncedData.h"

#include "support/LogLines.h"

#include <QTest>

#include <gtest/gtest.h>

#include <mutex>

namespace {

// Keeps what it was asked, in order; the push comes from a worker thread.
class RecordingAudiosSync final : public AccountAudiosSync {
public:
    void beginIdentitySwitch() override { note(QStringLiteral("switch")); }
    void pushPendingChanges(double limitSeconds) override { note(QStringLiteral("push %1").arg(limitSeconds)); }
    [[nodiscard]] QStringList asked() const
    {
        std::lock_guard guard(m_lock);
        return m_asked;
    }

private:
    void note(const QString& what)
    {
        std::lock_guard guard(m_lock);
        m_asked.append(what);
    }
    mutable std::mutex m_lock;
    QStringList m_asked;
};

} // namespace

TEST(ProgramAccountSyncedData, TheAudiosSyncHandedInIsStoppedAndPushedBeforeTheAccountGoes)
{
    const auto audios = std::make_shared<RecordingAudiosSync>();
    ProgramAccountSyncedData data(nullptr, audios);
    EXPECT_EQ(data.audios(), audios);
    data.beginIdentitySwitch();
    bool done = false;
    data.pushBeforeSignOut([&done] { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&done] { return done; }, 10000)) << "the sign-out never went on";
    EXPECT_EQ(audios->asked(), (QStringList { QStringLiteral("switch"), QStringLiteral("push 4") }));
}

TEST(ProgramAccountSyncedData, WithoutAnAudiosSyncTheSignOutGoesOnAtOnceAndTheLogSaysSo)
{
    ProgramAccountSyncedData data(nullptr, nullptr);
    ASSERT_NE(dynamic_cast<const NullAccountAudiosSync*>(data.audios().get()), nullptr);
    const LogMark mark;
    data.beginIdentitySwitch();
    bool done = false;
    data.pushBeforeSignOut([&done] { done = true; });
    EXPECT_TRUE(done) << "with nothing to push, the sign-out waits for nothing";
    EXPECT_EQ(mark.linesWith(QStringLiteral("nessuna sincronizzazione degli audio")).size(), 2);
}
