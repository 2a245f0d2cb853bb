/*
 * Pairs a discarded dictation with the one said right after it. The two facts may arrive in either
 * order: record tries to pair a new dictation with its predecessor, and noteDiscarded tries the
 * discarded one with its successor. Both end in pairFor, under one mutex that guards the recent
 * list and the id sets.
 */
#include "learning/Redictation.h"

#include <algorithm>

std::optional<Redictation::Pair> Redictation::record(const Done& done)
{
    std::lock_guard guard(m_mutex);
    std::erase_if(
        m_recent, [&](const Done& entry) { return entry.at.msecsTo(done.at) > qint64(kMemorySeconds * 1000); });
    m_recent.push_back(done);
    return pairFor(done);
}

std::optional<Redictation::Pair> Redictation::noteDiscarded(const QString& id, const EditActivity::Verdict& verdict)
{
    if (verdict.kind != EditActivity::Verdict::Kind::discarded)
        return std::nullopt;
    std::lock_guard guard(m_mutex);
    remember(m_discardedOrder, m_discarded, id);
    const auto it = std::find_if(m_recent.begin(), m_recent.end(), [&](const Done& d) { return d.id == id; });
    // Nothing follows the discarded dictation yet: its id stays remembered, and the next record
    // call can make the pair.
    if (it == m_recent.end() || std::next(it) == m_recent.end())
        return std::nullopt;
    return pairFor(*std::next(it));
}

void Redictation::reset()
{
    std::lock_guard guard(m_mutex);
    m_recent.clear();
    m_discarded.clear();
    m_discardedOrder.clear();
    m_paired.clear();
    m_pairedOrder.clear();
}

std::optional<Redictation::Pair> Redictation::pairFor(const Done& later)
{
    const auto it = std::find_if(m_recent.begin(), m_recent.end(), [&](const Done& d) { return d.id == later.id; });
    if (it == m_recent.end() || it == m_recent.begin())
        return std::nullopt;
    const Done& earlier = *std::prev(it);
    // An earlier dictation gives one pair at most, even if its discard is reported again.
    if (!m_discarded.contains(earlier.id) || m_paired.contains(earlier.id))
        return std::nullopt;
    if (!earlier.app || !later.app || *earlier.app != *later.app)
        return std::nullopt;
    const qint64 gap = earlier.at.msecsTo(later.at);
    // A gap of exactly 45 seconds still pairs; a negative one, from a clock set back, does not.
    if (gap < 0 || gap > qint64(kPairSeconds * 1000))
        return std::nullopt;
    remember(m_pairedOrder, m_paired, earlier.id);
    return Pair { earlier.text, later.text };
}

void Redictation::remember(std::deque<QString>& order, QSet<QString>& set, const QString& id)
{
    if (set.contains(id))
        return;
    set.insert(id);
    order.push_back(id);
    while (order.size() > kIdLimit) {
        set.remove(order.front());
        order.pop_front();
    }
}
