/*
 * Implements the real clock and a scheduler that runs work from one-shot timers on the main
 * thread. A token stays in the live table from scheduling until its timer fires or it is
 * cancelled, and that table, guarded by the mutex, decides whether the work runs.
 */
#include "platform/Clock.h"

#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QHash>
#include <QTimer>

#include <mutex>

namespace {
class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    std::chrono::milliseconds uptime() const override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    }
};

class MainScheduler final : public Scheduler {
public:
    Token schedule(std::chrono::milliseconds delay, std::function<void()> work) override
    {
        Token token;
        {
            std::lock_guard lock(m_mutex);
            token = m_next++;
            // Registered before the timer is posted, so a cancel arriving before the timer exists
            // still takes effect.
            m_live.insert(token, true);
        }
        onMain([this, token, delay, work = std::move(work)] {
            // Precise: Qt makes timers of 2 s or more coarse (5 %), which reorders and merges steps
            // scheduled a few tens of milliseconds apart.
            auto* timer = new QTimer(QCoreApplication::instance());
            timer->setTimerType(Qt::PreciseTimer);
            timer->setSingleShot(true);
            QObject::connect(timer, &QTimer::timeout, timer, [this, timer, token, work] {
                timer->deleteLater();
                {
                    std::lock_guard lock(m_mutex);
                    // Removing the token claims the work; a cancelled one is already gone.
                    if (!m_live.remove(token))
                        return;
                }
                // Runs with the mutex released, so the work may itself schedule or cancel.
                work();
            });
            timer->start(delay);
        });
        return token;
    }
    void cancel(Token token) override
    {
        std::lock_guard lock(m_mutex);
        // The timer is left to fire and find nothing.
        m_live.remove(token);
    }

private:
    std::mutex m_mutex;
    QHash<Token, bool> m_live;
    Token m_next = 1;
};
} // namespace

Clock& Clock::system()
{
    static SystemClock clock;
    return clock;
}

Scheduler& Scheduler::main()
{
    static MainScheduler scheduler;
    return scheduler;
}
