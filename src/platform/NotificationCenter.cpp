/*
 * Keeps observers in one list under a mutex and hands each post to copies of the matching ones, so
 * handlers run with the mutex released. Poster handlers run inside post itself; the others are
 * queued to the main thread and check there that they are still wanted.
 */
#include "platform/NotificationCenter.h"

#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>

NotificationCenter& NotificationCenter::shared()
{
    static NotificationCenter center;
    return center;
}

NotificationCenter::ObserverId NotificationCenter::observe(const QString& name, QObject* context, Handler handler,
                                                           Delivery delivery)
{
    ObserverId id;
    {
        std::lock_guard lock(m_mutex);
        id = m_nextId++;
        m_observers.push_back({id, name, context, context != nullptr, std::move(handler), delivery});
    }
    // No receiver is given, so the removal runs directly on the thread that destroys the context.
    if (context)
        QObject::connect(context, &QObject::destroyed, [this, id] { remove(id); });
    return id;
}

void NotificationCenter::remove(ObserverId id)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_observers, [id](const Observer& o) { return o.id == id; });
}

void NotificationCenter::post(const QString& name, const Payload& payload)
{
    // The mutex is not recursive: calling handlers from the copy lets them observe, remove or post
    // themselves.
    std::vector<Observer> matching;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& o : m_observers)
            if (o.name == name)
                matching.push_back(o);
    }
    for (auto& o : matching) {
        if (o.delivery == Delivery::poster) {
            o.handler(payload);
            continue;
        }
        // Without a context the application object stands in; if that is null, onMain drops the
        // call.
        QObject* target = o.hasContext ? o.context : QCoreApplication::instance();
        QPointer<QObject> guard(target);
        const ObserverId id = o.id;
        onMain(target, [this, guard, id, handler = o.handler, payload] {
            if (!guard)
                return;
            {
                // The observer may have been removed between the post and this turn of the event
                // loop.
                std::lock_guard lock(m_mutex);
                const bool stillObserving = std::any_of(m_observers.begin(), m_observers.end(),
                                                        [id](const Observer& x) { return x.id == id; });
                if (!stillObserving)
                    return;
            }
            handler(payload);
        });
    }
}
