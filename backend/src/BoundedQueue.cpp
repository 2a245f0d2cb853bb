#include "BoundedQueue.h"

#include "CurrentConnection.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace {
// How often a waiting request looks whether its client is still there.
constexpr std::chrono::milliseconds kClientCheck { 100 };
} // namespace

BoundedQueue::Turn::Turn(Turn&& other) noexcept
    : m_queue(std::exchange(other.m_queue, nullptr))
    , m_admitted(other.m_admitted)
    , m_ticket(other.m_ticket)
    , m_owners(std::move(other.m_owners))
{
}

BoundedQueue::Turn::~Turn()
{
    if (m_queue)
        m_queue->leave(*this);
}

BoundedQueue::BoundedQueue(std::chrono::seconds longestWait, double typicalSeconds)
    : m_longestWait(longestWait)
    , m_seconds(typicalSeconds)
{
}

std::optional<BoundedQueue::Turn> BoundedQueue::admit(int slots, const std::vector<Share>& shares, Refusal* why)
{
    std::lock_guard guard(m_mutex);
    const auto refuse = [why](Refusal refusal) {
        if (why)
            *why = refusal;
        return std::nullopt;
    };
    m_slots = std::max(1, slots);
    for (const Share& share : shares)
        if (const auto held = m_held.find(share.owner); held != m_held.end() && held->second >= share.most)
            return refuse(Refusal::overShare);
    if (expectedWait(int(m_waiting.size())) > double(m_longestWait.count()))
        return refuse(Refusal::full);
    if (why)
        *why = Refusal::none;
    std::vector<std::string> owners;
    for (const Share& share : shares) {
        ++m_held[share.owner];
        owners.push_back(share.owner);
    }
    m_waiting.insert(m_admitted);
    return Turn(this, Clock::now(), m_admitted++, std::move(owners));
}

void BoundedQueue::release(Turn& turn)
{
    for (const std::string& owner : turn.m_owners)
        if (const auto held = m_held.find(owner); held != m_held.end() && --held->second <= 0)
            m_held.erase(held);
    turn.m_owners.clear();
}

BoundedQueue::Status BoundedQueue::run(Turn& turn, const std::function<bool()>& work)
{
    std::unique_lock lock(m_mutex);
    if (turn.m_queue != this)
        return Status::failed; // used already
    const auto deadline = turn.m_admitted + m_longestWait;
    // The places taken before this one that still wait.
    const auto ahead = [this, &turn] { return int(std::distance(m_waiting.begin(), m_waiting.find(turn.m_ticket))); };
    Status status = Status::done;
    for (;;) {
        if (m_running + ahead() < m_slots)
            break;
        if (Clock::now() >= deadline) {
            status = Status::late;
            break;
        }
        m_free.wait_until(lock, std::min(deadline, Clock::now() + kClientCheck));
        if (m_running + ahead() >= m_slots && CurrentConnection::clientGone()) {
            status = Status::gone;
            break;
        }
        // The work may take longer now than when the place was given (a storm on a loaded machine): a turn
        // that can no longer come in time is refused now rather than at the end of the wait.
        if (m_running + ahead() >= m_slots
            && Clock::now() + std::chrono::duration<double>(expectedWait(ahead())) > deadline) {
            status = Status::late;
            break;
        }
    }
    m_waiting.erase(turn.m_ticket);
    turn.m_queue = nullptr;
    // Those behind it may go now, or know better when they will.
    m_free.notify_all();
    // Nobody would read the answer.
    if (status == Status::done && CurrentConnection::clientGone())
        status = Status::gone;
    if (status != Status::done) {
        release(turn);
        return status;
    }
    ++m_running;
    lock.unlock();
    const auto started = Clock::now();
    const bool ok = work();
    const double took = std::chrono::duration<double>(Clock::now() - started).count();
    lock.lock();
    --m_running;
    release(turn);
    // Half of the latest: a machine that has become busy shows in the next admissions.
    m_seconds = (m_seconds + took) / 2;
    lock.unlock();
    m_free.notify_all();
    return ok ? Status::done : Status::failed;
}

void BoundedQueue::leave(Turn& turn)
{
    std::lock_guard guard(m_mutex);
    if (turn.m_queue == this) {
        m_waiting.erase(turn.m_ticket);
        release(turn);
        m_free.notify_all();
    }
    turn.m_queue = nullptr;
}

int BoundedQueue::retryAfterSeconds()
{
    std::lock_guard guard(m_mutex);
    return std::max(1, int(std::ceil(expectedWait(int(m_waiting.size())))));
}

void BoundedQueue::setLongestWait(std::chrono::seconds longestWait)
{
    std::lock_guard guard(m_mutex);
    m_longestWait = longestWait;
}

double BoundedQueue::expectedWait(int waitingAhead) const
{
    // The queue ahead drains a slot's worth at a time.
    const int ahead = m_running + waitingAhead - m_slots + 1;
    return ahead <= 0 ? 0.0 : std::ceil(double(ahead) / m_slots) * m_seconds;
}
