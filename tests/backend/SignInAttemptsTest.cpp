// The waits between password guesses and the checks allowed at once, on a clock the test moves.
#include "AnonymousWrites.h"
#include "SignInAttempts.h"

#include <gtest/gtest.h>

namespace {

using std::chrono::seconds;
using Outcome = SignInAttempts::Outcome;

// One attempt that is checked and wrong; the wait it was refused with (0: it was taken and counted).
int guess(
    SignInAttempts& attempts, const QString& account, const std::string& from, SignInAttempts::Clock::time_point at)
{
    const int wait = attempts.begin(account, from, at).retryAfter;
    if (wait == 0)
        attempts.finish(account, from, Outcome::wrong, at);
    return wait;
}

// The wait an attempt from there would meet now; a taken one is given back unchecked.
int waitFor(
    SignInAttempts& attempts, const QString& account, const std::string& from, SignInAttempts::Clock::time_point at)
{
    const int wait = attempts.begin(account, from, at).retryAfter;
    if (wait == 0)
        attempts.finish(account, from, Outcome::unchecked, at);
    return wait;
}

TEST(SignInAttempts, WaitsGrowPerAddressAndAccountButTheAccountsNeverHoldTheUsersOwnAddress)
{
    SignInAttempts attempts;
    auto now = SignInAttempts::Clock::now();
    const QString victim = QStringLiteral("vittima@example.com");
    ASSERT_EQ(attempts.begin(victim, "10.0.0.1", now).retryAfter, 0);
    attempts.finish(victim, "10.0.0.1", Outcome::right); // the user's own sign-in
    // Free failures, then waits that double, to the longest the account allows; each guess comes as soon
    // as its wait is over.
    const struct {
        int failuresBefore;
        int accountWait; // seconds, for an address that never guessed
    } rows[] = { { 4, 0 }, { 5, 2 }, { 6, 4 }, { 8, 16 }, { 12, 60 }, { 14, 60 } };
    int failures = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.failuresBefore);
        while (failures < row.failuresBefore) {
            const int wait = guess(attempts, victim, "10.0.0.9", now);
            if (wait > 0)
                now += seconds(wait);
            else
                ++failures;
        }
        EXPECT_EQ(waitFor(attempts, victim, "10.0.0.2", now), row.accountWait);
        EXPECT_EQ(waitFor(attempts, victim, "10.0.0.1", now), 0) << "the user's own address";
    }
    // The guessing address waits longer, also for other accounts, up to its own limit.
    EXPECT_EQ(waitFor(attempts, QStringLiteral("altro@example.com"), "10.0.0.9", now), 300);
    // The wait runs out, and failures are forgotten after a quiet while.
    EXPECT_EQ(waitFor(attempts, victim, "10.0.0.2", now + seconds(60)), 0);
    now += SignInAttempts::forgetAfter + seconds(1);
    EXPECT_EQ(guess(attempts, victim, "10.0.0.9", now), 0);
    EXPECT_EQ(waitFor(attempts, victim, "10.0.0.2", now), 0);
    // The right password forgives the account at once.
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(guess(attempts, victim, "10.0.0.9", now), 0);
    ASSERT_GT(waitFor(attempts, victim, "10.0.0.2", now), 0);
    ASSERT_EQ(attempts.begin(victim, "10.0.0.1", now).retryAfter, 0);
    attempts.finish(victim, "10.0.0.1", Outcome::right);
    EXPECT_EQ(waitFor(attempts, victim, "10.0.0.2", now), 0);
}

// Guesses sent together: each is counted as it is taken, so the burst gets no more checks than guesses one
// at a time would, and only a few run at once.
TEST(SignInAttempts, AttemptsAreCountedBeforeTheirCheckEnds)
{
    const auto now = SignInAttempts::Clock::now();
    const QString account = QStringLiteral("bersaglio@example.com");
    const struct {
        const char* name;
        bool manyAddresses; // one address per guess, or all from one
        int takenAtOnce; // taken before any check ends
    } rows[] = {
        { "from many addresses", true, SignInAttempts::checksPerAccount },
        { "from one address", false, SignInAttempts::checksPerAccount },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SignInAttempts attempts;
        const auto from
            = [&row](int i) { return row.manyAddresses ? "10.1.0." + std::to_string(i) : std::string("10.2.0.1"); };
        std::vector<int> taken;
        for (int i = 0; i < 200; ++i)
            if (attempts.begin(account, from(i), now).retryAfter == 0)
                taken.push_back(i);
        EXPECT_EQ(int(taken.size()), row.takenAtOnce);
        for (const int i : taken)
            attempts.finish(account, from(i), Outcome::wrong, now);
        // The checks that ended wrong are failures already; the burst goes on and gets the free ones only.
        int checked = int(taken.size());
        for (int i = 200; i < 400; ++i)
            if (attempts.begin(account, from(i), now).retryAfter == 0) {
                ++checked;
                attempts.finish(account, from(i), Outcome::wrong, now);
            }
        EXPECT_EQ(checked, SignInAttempts::freeFailures);
        EXPECT_GT(waitFor(attempts, account, "10.3.0.1", now), 0);
    }
}

// On a slow machine a check can outlast the wait it sets: the wait runs from the answer, so the guesser
// still waits it out after learning each failure.
TEST(SignInAttempts, TheWaitRunsFromTheAnswerOfASlowCheck)
{
    SignInAttempts attempts;
    const auto now = SignInAttempts::Clock::now();
    const QString account = QStringLiteral("lento@example.com");
    for (int i = 1; i < SignInAttempts::freeFailures; ++i)
        ASSERT_EQ(guess(attempts, account, "10.4.0.1", now), 0);
    ASSERT_EQ(attempts.begin(account, "10.4.0.1", now).retryAfter, 0);
    attempts.finish(account, "10.4.0.1", Outcome::wrong, now + seconds(3));
    EXPECT_EQ(waitFor(attempts, account, "10.4.0.1", now + seconds(3)), 2) << "the guessing address";
    EXPECT_EQ(waitFor(attempts, account, "10.4.0.2", now + seconds(4)), 1) << "anyone else, for the account";
    EXPECT_EQ(waitFor(attempts, account, "10.4.0.2", now + seconds(5)), 0);
}

TEST(SignInAttempts, TheUsersOwnAddressSkipsTheAccountsWaitButNotTheCount)
{
    SignInAttempts attempts;
    auto now = SignInAttempts::Clock::now();
    const QString account = QStringLiteral("utente@example.com");
    attempts.remember(account, "10.0.0.1"); // signed up from there
    // Wrong passwords from the known address are failures of the account like any other.
    for (int i = 0; i < SignInAttempts::freeFailures; ++i)
        ASSERT_EQ(guess(attempts, account, "10.0.0.1", now), 0) << i;
    EXPECT_GT(waitFor(attempts, account, "10.0.0.2", now), 0) << "another address meets the account's wait";
    // ... and slow the known address itself down: guessing from there is no faster than from anywhere.
    EXPECT_GT(waitFor(attempts, account, "10.0.0.1", now), 0);
    // Somebody else's guesses never keep the user out.
    SignInAttempts fresh;
    fresh.remember(account, "10.0.0.1");
    for (int failures = 0; failures < 12;) {
        const int wait = guess(fresh, account, "10.0.0.9", now);
        if (wait > 0)
            now += seconds(wait);
        else
            ++failures;
    }
    EXPECT_GT(waitFor(fresh, account, "10.0.0.2", now), 0);
    EXPECT_EQ(waitFor(fresh, account, "10.0.0.1", now), 0);
}

TEST(SignInAttempts, ChecksThatNeverRanAreNotFailuresAndOneAddressRunsAFewAtOnce)
{
    SignInAttempts attempts;
    const auto now = SignInAttempts::Clock::now();
    const QString account = QStringLiteral("occupato@example.com");
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(waitFor(attempts, account, "10.0.0.3", now), 0) << "a busy refusal is not a guess";
    // One address that each of many accounts signed in from (a shared office): a few checks at once, then it
    // waits for them.
    for (int i = 0; i < 50; ++i)
        attempts.remember(QStringLiteral("a%1@example.com").arg(i), "10.0.0.4");
    int taken = 0;
    for (int i = 0; i < 50; ++i)
        taken += attempts.begin(QStringLiteral("a%1@example.com").arg(i), "10.0.0.4", now).retryAfter == 0 ? 1 : 0;
    EXPECT_EQ(taken, SignInAttempts::checksPerAddress);
}

TEST(AnonymousWrites, ABurstThenOneEveryFewSeconds)
{
    AnonymousWrites writes;
    const auto start = AnonymousWrites::Clock::now();
    for (int i = 0; i < AnonymousWrites::burst; ++i)
        ASSERT_EQ(writes.take("10.0.0.1", 100, start).retryAfter, 0) << i;
    const AnonymousWrites::Verdict refused = writes.take("10.0.0.1", 100, start);
    EXPECT_EQ(refused.refusal, AnonymousWrites::Refusal::address);
    EXPECT_EQ(refused.retryAfter, int(AnonymousWrites::refill.count()));
    EXPECT_EQ(writes.take("10.0.0.2", 100, start).refusal, AnonymousWrites::Refusal::none)
        << "each address has its own";
    EXPECT_EQ(writes.take("10.0.0.1", 100, start + AnonymousWrites::refill).refusal, AnonymousWrites::Refusal::none);
    EXPECT_GT(writes.take("10.0.0.1", 100, start + AnonymousWrites::refill).retryAfter, 0);
}

// Many addresses, each within its own allowance, writing together.
TEST(AnonymousWrites, EverybodyTogetherHasAShareAMinuteAndAStoreOfItsSize)
{
    const struct {
        const char* name;
        std::int64_t storedBefore;
        std::int64_t bytesEach;
        int taken; // before the first refusal
        AnonymousWrites::Refusal refusal;
    } rows[] = {
        { "small writes: the share a minute", 0, 1000, AnonymousWrites::perMinuteForEveryone,
            AnonymousWrites::Refusal::everyone },
        { "large writes: the store's size", AnonymousWrites::storedBytesAtMost - 10 * 200000, 200000, 10,
            AnonymousWrites::Refusal::storeFull },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        AnonymousWrites writes;
        writes.setStoredBytes(row.storedBefore);
        const auto now = AnonymousWrites::Clock::now();
        int taken = 0;
        AnonymousWrites::Verdict verdict;
        for (int i = 0; i < 1000 && verdict.refusal == AnonymousWrites::Refusal::none; ++i) {
            verdict
                = writes.take("10.3." + std::to_string(i / 200) + '.' + std::to_string(i % 200), row.bytesEach, now);
            taken += verdict.refusal == AnonymousWrites::Refusal::none;
        }
        EXPECT_EQ(taken, row.taken);
        EXPECT_EQ(verdict.refusal, row.refusal);
        if (row.refusal == AnonymousWrites::Refusal::everyone) {
            EXPECT_GE(verdict.retryAfter, 1);
            EXPECT_EQ(writes.take("10.4.0.1", row.bytesEach, now + std::chrono::seconds(1)).refusal,
                AnonymousWrites::Refusal::none)
                << "the share comes back over the minute";
        }
    }
}

} // namespace
