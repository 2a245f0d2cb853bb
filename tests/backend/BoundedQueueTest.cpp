// The queue in front of costly work: who is admitted, who is refused at once, and a turn that can no longer
// come in time.
#include "BoundedQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <vector>

namespace {

using std::chrono::seconds;

// Places are taken while the turn of the next would come within the longest wait, with each piece of work taken
// to last its typical time; the one after is refused at once and told when to come back.
TEST(BoundedQueue, AdmitsWhileTheTurnWouldComeInTimeAndRefusesTheNextAtOnce)
{
    const struct {
        const char* name;
        int slots;
        size_t admitted;
        int retryAfter;
    } rows[] = {
        { "one at a time", 1, 4, 4 },
        { "two at a time", 2, 8, 4 },
        { "three at a time", 3, 12, 4 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        BoundedQueue queue(seconds(3), 1.0);
        std::vector<BoundedQueue::Turn> places;
        for (;;) {
            std::optional<BoundedQueue::Turn> turn = queue.admit(row.slots);
            if (!turn)
                break;
            places.push_back(std::move(*turn));
        }
        EXPECT_EQ(places.size(), row.admitted);
        EXPECT_EQ(queue.retryAfterSeconds(), row.retryAfter);
        // A place given back unused makes room for exactly one more.
        places.pop_back();
        std::optional<BoundedQueue::Turn> again = queue.admit(row.slots);
        EXPECT_TRUE(again.has_value());
        EXPECT_FALSE(queue.admit(row.slots).has_value());
    }
}

// A turn whose wait would end after its deadline is answered late rather than run after the client's wait.
TEST(BoundedQueue, ATurnThatCannotComeInTimeIsAnsweredLate)
{
    // One piece lasts as long as the longest wait: the second is admitted while nothing runs, but once the first
    // runs its turn would come only after its deadline.
    BoundedQueue queue(seconds(1), 1.0);
    std::optional<BoundedQueue::Turn> first = queue.admit(1);
    ASSERT_TRUE(first);
    std::optional<BoundedQueue::Turn> second = queue.admit(1);
    ASSERT_TRUE(second);
    std::future<BoundedQueue::Status> secondAnswer;
    const BoundedQueue::Status firstStatus = queue.run(*first, [&] {
        secondAnswer = std::async(std::launch::async, [&] { return queue.run(*second, [] { return true; }); });
        // The slot stays taken until the second has its answer (or, were it to wait for the slot, for a minute).
        (void)secondAnswer.wait_for(std::chrono::minutes(1));
        return true;
    });
    EXPECT_EQ(firstStatus, BoundedQueue::Status::done);
    EXPECT_EQ(secondAnswer.get(), BoundedQueue::Status::late);
    // A used turn cannot run again.
    EXPECT_EQ(queue.run(*first, [] { return true; }), BoundedQueue::Status::failed);
}

// Each owner of a place (an account, an address) holds at most its share of the queue, waiting or running: the
// rest of the places stay for everybody else, and a place given back, used or not, is the owner's again.
TEST(BoundedQueue, AnOwnerHoldsOnlyItsShare)
{
    BoundedQueue queue(seconds(10), 1.0);
    const std::vector<BoundedQueue::Share> first { { "account:a", 2 }, { "address:1", 3 } };
    const std::vector<BoundedQueue::Share> second { { "account:b", 2 }, { "address:1", 3 } };
    const std::vector<BoundedQueue::Share> third { { "account:c", 2 }, { "address:2", 3 } };
    BoundedQueue::Refusal why = BoundedQueue::Refusal::none;
    std::vector<BoundedQueue::Turn> places;
    for (int i = 0; i < 2; ++i)
        places.push_back(std::move(*queue.admit(1, first)));
    EXPECT_FALSE(queue.admit(1, first, &why));
    EXPECT_EQ(why, BoundedQueue::Refusal::overShare) << "the account's share";
    places.push_back(std::move(*queue.admit(1, second)));
    EXPECT_FALSE(queue.admit(1, second, &why));
    EXPECT_EQ(why, BoundedQueue::Refusal::overShare) << "the address's share";
    ASSERT_TRUE(queue.admit(1, third, &why)) << "another account from another address";
    EXPECT_EQ(why, BoundedQueue::Refusal::none);
    // A place that ran gives its share back, as does one that went unused.
    EXPECT_EQ(queue.run(places.front(), [] { return true; }), BoundedQueue::Status::done);
    places.pop_back();
    EXPECT_TRUE(queue.admit(1, first));
    EXPECT_TRUE(queue.admit(1, second));
}

} // namespace
