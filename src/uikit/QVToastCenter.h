#pragma once

#include "platform/Clock.h"
#include "uikit/StillScheduler.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

// The one transient confirmation of the program: every show restarts a 1.7 s countdown, so a burst
// keeps one toast up with the latest text and plays the cue once, at its start. Main thread only.
class QVToastCenter final : public QObject {
    Q_OBJECT
public:
    enum class Kind { success, off };
    static constexpr std::chrono::milliseconds visibleFor { 1700 };

    // cue: what a new entrance plays (the shared one plays the "notice" cue through the switches).
    QVToastCenter(Clock& clock, Scheduler& scheduler, std::function<void()> cue);
    ~QVToastCenter() override;
    // A centre with no scheduler yet: until keepTimeOn, a toast shows and stays, and the first one says so.
    QVToastCenter(Clock& clock, std::function<void()> cue);
    // The program's one centre, which keeps time on the scheduler the start gives it.
    static QVToastCenter& shared();
    // The scheduler its countdowns and the overlays drawing it keep time on from now; it outlives the centre. A toast
    // showing starts its countdown on it.
    void keepTimeOn(Scheduler& scheduler);

    void showToast(const QString& text, Kind kind);

    [[nodiscard]] bool isVisible() const { return m_visible; }
    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] QString text() const { return m_text; }
    // When isVisible last changed, on the clock's uptime: the overlay animates from it.
    [[nodiscard]] std::chrono::milliseconds changedAt() const { return m_changedAt; }
    // The text a showing toast had before its latest replacement, and when it was replaced: the
    // overlay cross-fades from it. Empty when the toast entered with its text.
    [[nodiscard]] QString previousText() const { return m_previousText; }
    [[nodiscard]] std::chrono::milliseconds textChangedAt() const { return m_textChangedAt; }
    [[nodiscard]] Clock& clock() const { return m_clock; }
    [[nodiscard]] Scheduler& scheduler() const { return m_scheduler ? *m_scheduler : m_still; }

Q_SIGNALS:
    void changed();

private:
    // Hides the toast after visibleFor on the scheduler, in place of any pending hide.
    void startCountdown();

    Clock& m_clock;
    Scheduler* m_scheduler = nullptr;
    mutable StillScheduler m_still;
    bool m_saidUntimed = false;
    std::function<void()> m_cue;
    bool m_visible = false;
    Kind m_kind = Kind::success;
    QString m_text;
    QString m_previousText;
    std::chrono::milliseconds m_textChangedAt { 0 };
    Scheduler::Token m_dismiss = 0;
    std::chrono::milliseconds m_changedAt { 0 };
};
