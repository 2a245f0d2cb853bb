/*
 * Keeps a map of writes that did not reach the disk and retries them until they do. failed()
 * stores an entry and arms a timer on the registry's own queue; the timer runs retryNow(), which
 * calls the stored callbacks, and is armed again while an entry with a callback remains. One mutex
 * guards the entries, both file lists and the scheduled flag, and it is released before a callback
 * runs or a signal is emitted, because either may call back into the registry. At quit
 * lastAttempt() tries once more and hands what is left to the fallback journals.
 */
#include "platform/UnsavedWrites.h"

#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/UnsavedFallback.h"

#include <algorithm>
#include <vector>

UnsavedWrites::UnsavedWrites(std::chrono::milliseconds retryEvery)
    : m_retryEvery(retryEvery)
    , m_queue(std::make_unique<DispatchQueue>(QStringLiteral("quenvale.unsaved-writes")))
{
}

UnsavedWrites::~UnsavedWrites() = default;

UnsavedWrites& UnsavedWrites::shared()
{
    static auto* const registry = new UnsavedWrites; // stores report until the process ends
    return *registry;
}

void UnsavedWrites::failed(const QString& key, const QString& store, const QString& path, const FileError& error,
    Retry retry, std::optional<UnsavedChanges> changes, const QString& form)
{
    bool first = false;
    // Read before the callback is moved into the entry, after which retry can no longer be tested.
    const bool retries = bool(retry);
    {
        std::lock_guard lock(m_mutex);
        // A repeated failure replaces the whole entry, so error and changes are those of the
        // latest attempt. inserted is true when the key was absent, which limits the log line and
        // the signal to the first failure.
        auto [it, inserted]
            = m_entries.insert_or_assign(key, Entry { store, path, error, std::move(retry), std::move(changes), form });
        first = inserted;
    }
    if (first) {
        qv::log(QStringLiteral("salvataggio fallito: %1 (%2): %3, tenuto in memoria e riprovato")
                    .arg(store, path, error.text));
        Q_EMIT writeFailed(store, path, error);
    }
    if (retries)
        scheduleRetry();
}

void UnsavedWrites::saved(const QString& key)
{
    Entry entry;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_entries.find(key);
        // A store may report success after each write; with no failure on record there is nothing
        // to announce.
        if (it == m_entries.end())
            return;
        entry = std::move(it->second);
        m_entries.erase(it);
    }
    qv::log(QStringLiteral("salvataggio riuscito dopo un errore: %1 (%2)").arg(entry.store, entry.path));
    Q_EMIT writeSaved(entry.store, entry.path);
}

void UnsavedWrites::forget(const QString& key)
{
    // Erased on the queue, between retries, even when the entry is gone: a timed retry running now may hold a copy
    // of the store's retry (taken before a retry asked for now saved it) or put the entry back.
    auto erase = [&] {
        std::lock_guard lock(m_mutex);
        m_entries.erase(key);
    };
    // On the queue itself a sync would wait for the block now running, so the entry is erased in
    // place.
    if (m_queue->isCurrent() || !m_queue->sync(erase))
        erase();
}

void UnsavedWrites::abandon(const QString& key)
{
    std::lock_guard lock(m_mutex);
    m_entries.erase(key);
}

bool UnsavedWrites::retryNow()
{
    // Copies of the callbacks, since a retry changes the map while the loop runs.
    std::vector<std::pair<QString, Retry>> retries;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [key, entry] : m_entries)
            if (entry.retry)
                retries.emplace_back(key, entry.retry);
    }
    // Outside the lock: a retry reports back through failed() or saved().
    for (const auto& [key, retry] : retries)
        if (retry())
            saved(key);
    // Looked at afresh, so failures reported during the loop count. Entries without a callback do
    // not hold the answer back.
    std::lock_guard lock(m_mutex);
    return std::none_of(m_entries.cbegin(), m_entries.cend(), [](const auto& e) { return bool(e.second.retry); });
}

bool UnsavedWrites::owed(const QString& path, const QString& exceptKey) const
{
    std::lock_guard lock(m_mutex);
    return std::any_of(m_entries.cbegin(), m_entries.cend(),
        [&](const auto& e) { return e.first != exceptKey && e.second.path == path; });
}

QStringList UnsavedWrites::pending() const
{
    std::lock_guard lock(m_mutex);
    QStringList lines;
    for (const auto& [key, entry] : m_entries)
        lines.append(entry.store + QStringLiteral(" (") + entry.path + QStringLiteral("): ") + entry.error.text);
    return lines;
}

std::vector<UnsavedWrites::Unsaved> UnsavedWrites::lastAttempt()
{
    (void)retryNow();
    // Copied out so that keep(), which writes journals, runs without the mutex.
    std::vector<Entry> left;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [key, entry] : m_entries)
            left.push_back(entry);
    }
    std::vector<Unsaved> unsaved;
    for (const Entry& waiting : left) {
        // keptAside stays false for an entry that came without changes; for changes that are
        // present and not empty, keep() decides.
        Unsaved entry { waiting.store, waiting.path, waiting.error.code, false };
        // A journal that could not land yet is already where it waits.
        entry.keptAside = waiting.changes
            && (waiting.changes->empty()
                || UnsavedFallback::keep(entry.store, entry.path, *waiting.changes, waiting.form));
        qv::log(QStringLiteral("chiusura: %1 (%2) non salvato%3")
                    .arg(entry.store, entry.path,
                        entry.keptAside ? QStringLiteral(", tenuto in ") + UnsavedFallback::folder() : QString()));
        unsaved.push_back(entry);
    }
    return unsaved;
}

void UnsavedWrites::setAside(const QString& store, const QString& path, const QString& copy)
{
    {
        std::lock_guard lock(m_mutex);
        m_setAside.push_back({ store, path, copy });
    }
    Q_EMIT fileSetAside(store, path, copy);
}

void UnsavedWrites::unreadable(const QString& store, const QString& path, const FileError& error)
{
    {
        std::lock_guard lock(m_mutex);
        for (const Unreadable& known : m_unreadable)
            if (known.path == path)
                return;
        m_unreadable.push_back({ store, path, error });
    }
    Q_EMIT fileUnreadable(store, path, error);
}

std::vector<UnsavedWrites::Unreadable> UnsavedWrites::unreadableSoFar() const
{
    std::lock_guard lock(m_mutex);
    return m_unreadable;
}

std::vector<UnsavedWrites::SetAside> UnsavedWrites::setAsideSoFar() const
{
    std::lock_guard lock(m_mutex);
    return m_setAside;
}

// One timer is pending at most: failures at 0 s and 2 s share the pass at 5 s with the default
// interval.
void UnsavedWrites::scheduleRetry()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_retryScheduled)
            return;
        m_retryScheduled = true;
    }
    m_queue->asyncAfter(m_retryEvery, [this] {
        {
            // Cleared before the pass, so that a failure reported during it can arm the next
            // timer.
            std::lock_guard lock(m_mutex);
            m_retryScheduled = false;
        }
        if (!retryNow())
            scheduleRetry();
    });
}
