#include "FakeDelegateServices.h"

#include "core/QuietMoments.h"
#include "platform/Clock.h"

DelegateServices FakeDelegateServices::services()
{
    auto self = shared_from_this();
    // As the start does: a window that waits for a quiet moment is brought by the main thread's timer once an
    // earlier case's dictation has settled. Without it such a window waited for whichever case of the process
    // happened to build the program's own services first.
    QuietMoments::shared().setScheduler(Scheduler::main());
    // No account objects: each case gives the delegate its own pending sign-in. No agent objects: agent mode is
    // the fake's.
    DelegateServices services { nullptr, nullptr, self, self, self, self, self, self, self, self, self, self, self,
        self, self, self, self };
    services.notifications = notifications;
    services.pipelineQueue = pipelineQueue;
    return services;
}

QStringList FakeDelegateServices::calls() const
{
    std::lock_guard lock(m_mutex);
    return m_calls;
}

QStringList FakeDelegateServices::engineCalls() const
{
    std::lock_guard lock(m_mutex);
    return m_engineCalls;
}

void FakeDelegateServices::clear()
{
    std::lock_guard lock(m_mutex);
    m_calls.clear();
    m_engineCalls.clear();
}

void FakeDelegateServices::call(const QString& line) const
{
    std::lock_guard lock(m_mutex);
    m_calls << line;
}

void FakeDelegateServices::engine(const QString& line) const
{
    std::lock_guard lock(m_mutex);
    m_engineCalls << line;
}
