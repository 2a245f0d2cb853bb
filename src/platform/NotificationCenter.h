#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>
#include <mutex>
#include <vector>

class QObject;

// Named notifications with a payload, in place of the system notification centre.
class NotificationCenter final {
public:
    using Payload = QVariantMap;
    using Handler = std::function<void(const Payload&)>;
    using ObserverId = quint64;

    // main: the handler runs on the main thread's event loop (queued, also when posted there);
    // poster: it runs synchronously on the posting thread.
    enum class Delivery { main, poster };

    static NotificationCenter& shared();

    // The observer lives until remove() or until context is destroyed (context may be null: forever).
    ObserverId observe(const QString& name, QObject* context, Handler handler, Delivery delivery = Delivery::main);
    void remove(ObserverId id);
    void post(const QString& name, const Payload& payload = {});

private:
    struct Observer {
        ObserverId id;
        QString name;
        QObject* context;
        bool hasContext;
        Handler handler;
        Delivery delivery;
    };
    std::mutex m_mutex;
    std::vector<Observer> m_observers;
    ObserverId m_nextId = 1;
};
