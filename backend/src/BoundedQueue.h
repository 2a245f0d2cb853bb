#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Costly work (a password hash, a recognition) run a few at a time, with a short queue in front, served in
// the order the places were taken: from the work running and waiting, and how long one took lately, a request
// knows at once whether its turn would come within the longest wait, and is refused at once when it would not
// (its client is told when to come back). A request whose client hung up while it waited leaves the queue
// without its work being done. A place may name its owners (an account, an address): each owner holds at most
// a share of the places, waiting or running, so that one of them cannot fill the queue for everybody else.
class BoundedQueue final {
public:
    using Clock = std::chrono::steady_clock;

    // A place in the queue; given back when it goes unused.
    class Turn final {
    public:
        Turn(Turn&& other) noexcept;
        Turn& operator=(Turn&&) = delete;
        Turn(const Turn&) = delete;
        ~Turn();

    private:
        friend class BoundedQueue;
        Turn(BoundedQueue* queue, Clock::time_point admitted, long long ticket, std::vector<std::string> owners)
            : m_queue(queue)
            , m_admitted(admitted)
            , m_ticket(ticket)
            , m_owners(std::move(owners))
        {
        }
        BoundedQueue* m_queue;
        Clock::time_point m_admitted;
        long long m_ticket; // the order the places were taken in
        std::vector<std::string> m_owners; // whose shares it counts in until its work ends
    };
    enum class Status {
        done,
        late, // the turn did not come within the longest wait
        gone, // the client hung up while it waited
        failed, // the work itself failed
    };

    // typicalSeconds: how long one piece of work is taken to last until one has been measured.
    BoundedQueue(std::chrono::seconds longestWait, double typicalSeconds);
    BoundedQueue(const BoundedQueue&) = delete;
    BoundedQueue& operator=(const BoundedQueue&) = delete;

    enum class Refusal {
        none,
        full, // the turn would come later than the longest wait
        overShare, // an owner holds its share of the places already
    };
    // An owner of a place, and how many places it may hold at once.
    struct Share {
        std::string owner;
        int most = 1;
    };
    // A place, when the turn would come within the longest wait with this many pieces running at once and
    // none of the owners holds its share already; otherwise none, and *why.
    [[nodiscard]] std::optional<Turn> admit(int slots, const std::vector<Share>& shares = {}, Refusal* why = nullptr);
    // Waits for the turn, then runs the work (true: it succeeded). The turn is used up.
    [[nodiscard]] Status run(Turn& turn, const std::function<bool()>& work);
    // When a refused request should come back: about when the queue will have room.
    [[nodiscard]] int retryAfterSeconds();
    // The longest wait for the places taken from now on.
    void setLongestWait(std::chrono::seconds longestWait);

private:
    void leave(Turn& turn);
    // The turn's owners give back their places; m_mutex held.
    void release(Turn& turn);
    // Seconds until a request with this many waiting ahead of it would start; m_mutex held.
    [[nodiscard]] double expectedWait(int waitingAhead) const;

    std::chrono::seconds m_longestWait;
    std::mutex m_mutex;
    std::condition_variable m_free;
    int m_slots = 1;
    int m_running = 0;
    std::set<long long> m_waiting; // the places taken, by their order
    std::map<std::string, int> m_held; // places waiting or running, by owner
    long long m_admitted = 0; // places taken so far
    double m_seconds;
};
