// The waits between password guesses, on a clock the test moves.
#include "AnonymousWrites.h"
#include "SignInAttempts.h"

#include <gtest/gtest.h>

namespace {

using std::chrono::seconds;

TEST(SignInAttempts, WaitsGrowPerAddressAndAccountButNeverForTheUsersOwnAddress)
{
    SignInAttempts attempts;
    const auto start = SignInAttempts::Clock::now();
    const QString victim = QStringLiteral("vittima@example.com");
    attempts.succeeded(victim, "10.0.0.1"); // the user's own sign-in
    // Free failures, then waits that double, to the longest the account allows.
    const struct {
        int failuresBefore;
        int accountWait; // seconds, for an address that never guessed
    } rows[] = { { 4, 0 }, { 5, 2 }, { 6, 4 }, { 8, 16 }, { 12, 60 }, { 30, 60 } };
    int failures = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.failuresBefore);
        for (; failures < row.failuresBefore; ++failures)
            attempts.failed(victim, "10.0.0.9", start);
        EXPECT_EQ(attempts.waitBefore(victim, "10.0.0.2", start), row.accountWait);
        EXPECT_EQ(attempts.waitBefore(victim, "10.0.0.1", start), 0) << "the user's own address";
    }
    // The guessing address waits longer, also for other accounts, up to its own limit.
    EXPECT_EQ(attempts.waitBefore(QStringLiteral("altro@example.com"), "10.0.0.9", start), 300);
    // The wait runs out, and failures are forgotten after a quiet while.
    EXPECT_EQ(attempts.waitBefore(victim, "10.0.0.2", start + seconds(60)), 0);
    attempts.failed(victim, "10.0.0.9", start + SignInAttempts::forgetAfter + seconds(1));
    EXPECT_EQ(attempts.waitBefore(victim, "10.0.0.2", start + SignInAttempts::forgetAfter + seconds(1)), 0);
    // The right password forgives the account at once.
    for (int i = 0; i < 10; ++i)
        attempts.failed(victim, "10.0.0.9", start + SignInAttempts::forgetAfter + seconds(2));
    attempts.succeeded(victim, "10.0.0.1");
    EXPECT_EQ(attempts.waitBefore(victim, "10.0.0.2", start + SignInAttempts::forgetAfter + seconds(2)), 0);
}

TEST(AnonymousWrites, ABurstThenOneEveryFewSeconds)
{
    AnonymousWrites writes;
    const auto start = AnonymousWrites::Clock::now();
    for (int i = 0; i < AnonymousWrites::burst; ++i)
        ASSERT_EQ(writes.take("10.0.0.1", start), 0) << i;
    EXPECT_EQ(writes.take("10.0.0.1", start), int(AnonymousWrites::refill.count()));
    EXPECT_EQ(writes.take("10.0.0.2", start), 0) << "each address has its own";
    EXPECT_EQ(writes.take("10.0.0.1", start + AnonymousWrites::refill), 0);
    EXPECT_GT(writes.take("10.0.0.1", start + AnonymousWrites::refill), 0);
}

} // namespace
