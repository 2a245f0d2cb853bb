/*
 * Holds the state of a single toast and times its disappearance. showToast records the text,
 * starts the countdown and emits changed; when the countdown ends, its callback hides the toast
 * and emits changed again. m_dismiss is the pending hide's token, with 0 meaning none.
 */
#include "uikit/QVToastCenter.h"

#include "platform/Log.h"
#include "uikit/SoundCuePlayer.h"

QVToastCenter::QVToastCenter(Clock& clock, Scheduler& scheduler, std::function<void()> cue)
    : m_clock(clock)
    , m_scheduler(&scheduler)
    , m_cue(std::move(cue))
{
}

QVToastCenter::QVToastCenter(Clock& clock, std::function<void()> cue)
    : m_clock(clock)
    , m_cue(std::move(cue))
{
}

// The pending callback captures this, so it must not outlive the centre.
QVToastCenter::~QVToastCenter()
{
    if (m_dismiss != 0 && m_scheduler)
        m_scheduler->cancel(m_dismiss);
}

QVToastCenter& QVToastCenter::shared()
{
    static auto* center
        = new QVToastCenter(Clock::system(), [] { playSound(SoundCue::notice, QStringLiteral("notifica-in-app")); });
    return *center;
}

void QVToastCenter::keepTimeOn(Scheduler& scheduler)
{
    // The token belongs to the old scheduler, so it is cancelled before the pointer is replaced.
    if (m_dismiss != 0 && m_scheduler)
        m_scheduler->cancel(m_dismiss);
    m_dismiss = 0;
    m_scheduler = &scheduler;
    // A toast shown while no time was kept starts its countdown now rather than staying for good.
    if (m_visible)
        startCountdown();
}

void QVToastCenter::showToast(const QString& text, Kind kind)
{
    // The old text is saved before m_text is overwritten; repeating the same text starts no new
    // fade.
    if (m_visible && text != m_text) {
        m_previousText = m_text;
        m_textChangedAt = m_clock.uptime();
    }
    m_text = text;
    m_kind = kind;
    if (!m_visible) {
        m_previousText.clear();
        if (m_cue)
            m_cue();
        m_visible = true;
        m_changedAt = m_clock.uptime();
    }
    if (!m_scheduler) {
        if (!m_saidUntimed)
            qv::log(QStringLiteral("avviso: nessuno scheduler dato, l'avviso resta sullo schermo"));
        m_saidUntimed = true;
        Q_EMIT changed();
        return;
    }
    startCountdown();
    Q_EMIT changed();
}

// Needs m_scheduler to be set; both callers see to that. A toast replaced after 1000 ms hides at
// 2700 ms.
void QVToastCenter::startCountdown()
{
    // Cancelling the pending hide is what keeps an older countdown from hiding a newer toast.
    if (m_dismiss != 0)
        m_scheduler->cancel(m_dismiss);
    m_dismiss = m_scheduler->schedule(visibleFor, [this] {
        m_dismiss = 0;
        m_visible = false;
        m_changedAt = m_clock.uptime();
        Q_EMIT changed();
    });
}
