/*
 * Holds back work until no activity is running and the settle time since the last one ended has
 * passed. Work that cannot run at once joins a waiting list, and a single timer, moved whenever
 * the wait changes, leads to recheck, which runs the list or waits again. Without a scheduler the
 * list is run by the next whenQuiet call that finds the moment quiet. The desktop roles kept here
 * fall back to Null ones until the start gives real ones.
 */
#include "core/QuietMoments.h"

#include "platform/Clock.h"
#include "platform/DesktopNotifications.h"
#include "platform/FrontmostApplication.h"
#include "platform/WindowFocusMarks.h"
#include "platform/Log.h"

QuietMoments::QuietMoments(Clock& clock, Scheduler& scheduler)
    : m_clock(clock)
    , m_scheduler(&scheduler)
{
}

QuietMoments::QuietMoments(Clock& clock)
    : m_clock(clock)
{
}

QuietMoments::~QuietMoments()
{
    // The timer's callback holds this object, so it must not outlive it. A pending recheck implies
    // a scheduler, as only scheduleRecheck sets it.
    if (m_recheck)
        m_scheduler->cancel(*m_recheck);
}

QuietMoments& QuietMoments::shared()
{
    static QuietMoments moments(Clock::system());
    return moments;
}

void QuietMoments::setScheduler(Scheduler& scheduler)
{
    if (m_scheduler == &scheduler)
        return;
    // The id belongs to the old scheduler, so it has to be cancelled there before the pointer
    // changes.
    if (m_recheck) {
        m_scheduler->cancel(*m_recheck);
        m_recheck.reset();
    }
    m_scheduler = &scheduler;
    // Work that waited without a timer, or whose timer was just cancelled, runs now or gets a
    // timer on the new scheduler.
    if (m_busy.isEmpty() && !m_waiting.empty())
        recheck();
}

void QuietMoments::setBusy(const QString& activity, bool busy)
{
    if (busy) {
        m_busy.insert(activity);
        return;
    }
    // Ending an activity that was not running must not start a new settle time. Names form a set,
    // so beginning one twice still takes a single end.
    if (!m_busy.remove(activity))
        return;
    m_lastEnded = m_clock.uptime();
    if (m_busy.isEmpty() && !m_waiting.empty())
        scheduleRecheck(settle);
}

bool QuietMoments::isQuiet() const
{
    return m_busy.isEmpty() && (!m_lastEnded || m_clock.uptime() - *m_lastEnded >= settle);
}

void QuietMoments::whenQuiet(QObject* context, std::function<void()> work)
{
    if (isQuiet()) {
        if (!m_scheduler) // no timer brought the ones waiting: this quiet moment does
            recheck();
        work();
        return;
    }
    m_waiting.push_back({ context, std::move(work) });
    // Not quiet with nothing busy means an activity has ended, so m_lastEnded is set. If it ended
    // 2000 ms ago, the wait is 5000 - 2000 = 3000 ms.
    if (m_busy.isEmpty())
        scheduleRecheck(settle - (m_clock.uptime() - *m_lastEnded));
}

void QuietMoments::setNotifications(std::shared_ptr<DesktopNotifications> notifications)
{
    m_notifications = std::move(notifications);
}

std::shared_ptr<DesktopNotifications> QuietMoments::notifications()
{
    if (!m_notifications) {
        qv::log(QStringLiteral("quiete: nessuna notifica del desktop data dall'avvio, le finestre in attesa non sono "
                               "annunciate"));
        m_notifications = DesktopNotifications::makeNull();
    }
    return m_notifications;
}

void QuietMoments::scheduleRecheck(std::chrono::milliseconds delay)
{
    if (!m_scheduler) {
        qv::log(QStringLiteral("quiete: nessuno scheduler dato dall'avvio, le finestre in attesa aspettano la "
                               "prossima richiesta"));
        return;
    }
    if (m_recheck)
        m_scheduler->cancel(*m_recheck);
    m_recheck = m_scheduler->schedule(std::max(delay, std::chrono::milliseconds(0)), [this] {
        // Cleared first, because the timer has fired and recheck may schedule another.
        m_recheck.reset();
        recheck();
    });
}

void QuietMoments::recheck()
{
    if (m_waiting.empty())
        return;
    if (!isQuiet()) {
        // Still settling after an activity that ended meanwhile; a busy one reschedules when it ends.
        if (m_busy.isEmpty())
            scheduleRecheck(settle - (m_clock.uptime() - *m_lastEnded));
        return;
    }
    // The list is emptied before anything runs, so work that calls whenQuiet again cannot disturb
    // the loop.
    std::vector<Waiting> due = std::exchange(m_waiting, {});
    for (Waiting& waiting : due)
        if (waiting.context)
            waiting.work();
}

void QuietMoments::setFrontmost(std::shared_ptr<FrontmostApplication> frontmost)
{
    m_frontmost = std::move(frontmost);
}

std::shared_ptr<FrontmostApplication> QuietMoments::frontmost()
{
    if (!m_frontmost)
        m_frontmost = FrontmostApplication::makeNull();
    return m_frontmost;
}

void QuietMoments::setWindowFocusMarks(std::shared_ptr<WindowFocusMarks> marks)
{
    m_windowFocusMarks = std::move(marks);
}

std::shared_ptr<WindowFocusMarks> QuietMoments::windowFocusMarks()
{
    if (!m_windowFocusMarks)
        m_windowFocusMarks = WindowFocusMarks::makeNull();
    return m_windowFocusMarks;
}
