#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <utility>
#include <vector>

// What a fake source keeps of its listeners: each runs at change() while its context lives, as a signal connected
// to that context would.
class ChangeListeners final {
public:
    void add(QObject* context, const std::function<void()>& then) { m_listeners.emplace_back(context, then); }
    void change() const
    {
        for (const auto& [context, then] : m_listeners)
            if (context)
                then();
    }

private:
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> m_listeners;
};
