#pragma once

#include <QPointer>
#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Clock;
class DesktopNotifications;
class FrontmostApplication;
class Scheduler;
class WindowFocusMarks;

// The moments when a window the user did not ask for may open: no dictation and no answer to an agent in
// progress, and a few seconds since the last one ended. A window that opened in the middle of one took the
// keyboard from the user's application and the words went into the window instead.
class QuietMoments final {
public:
    static constexpr std::chrono::milliseconds settle { 5000 };

    QuietMoments(Clock& clock, Scheduler& scheduler);
    // Without a scheduler until setScheduler gives one (the shared queue, which the start gives the main one).
    explicit QuietMoments(Clock& clock);
    ~QuietMoments();
    Q_DISABLE_COPY_MOVE(QuietMoments)

    // The program's own, on the system clock; it keeps time on the scheduler the start gives it.
    static QuietMoments& shared();

    // The main thread's scheduler, which the start gives the shared queue once. Until it has one, a window that
    // has to wait says so in the log and opens at the next quiet moment someone asks for, never on a timer.
    void setScheduler(Scheduler& scheduler);
    // The scheduler given, none before.
    [[nodiscard]] Scheduler* scheduler() const { return m_scheduler; }

    // An activity (a dictation, an answer typed into a terminal) begins or ends; main thread only.
    void setBusy(const QString& activity, bool busy);
    [[nodiscard]] bool isQuiet() const;
    // Runs the work now when the moment is quiet, else at the next quiet moment; work whose context is
    // gone by then is dropped.
    void whenQuiet(QObject* context, std::function<void()> work);

    // Where a window that opens while another application is in front says it is waiting. The program's start
    // gives the shared queue the desktop's notifications once; none: nothing is said.
    void setNotifications(std::shared_ptr<DesktopNotifications> notifications);
    // The notifications given; until some are, the platform's Null ones, and the first ask says so in the log.
    [[nodiscard]] std::shared_ptr<DesktopNotifications> notifications();

    // Where the application in front stands, which such a window keeps clear of; given by the start with the
    // notifications. Until then, the platform's Null one: nothing is kept clear of.
    void setFrontmost(std::shared_ptr<FrontmostApplication> frontmost);
    [[nodiscard]] std::shared_ptr<FrontmostApplication> frontmost();

    // What keeps such a window from taking the focus as it maps, where the window manager would give it; given by the
    // start with the notifications. Until then, the platform's Null one: nothing is marked.
    void setWindowFocusMarks(std::shared_ptr<WindowFocusMarks> marks);
    [[nodiscard]] std::shared_ptr<WindowFocusMarks> windowFocusMarks();

private:
    struct Waiting {
        QPointer<QObject> context;
        std::function<void()> work;
    };
    void recheck();
    void scheduleRecheck(std::chrono::milliseconds delay);

    Clock& m_clock;
    Scheduler* m_scheduler = nullptr;
    QSet<QString> m_busy;
    std::optional<std::chrono::milliseconds> m_lastEnded;
    std::vector<Waiting> m_waiting;
    std::optional<quint64> m_recheck;
    std::shared_ptr<DesktopNotifications> m_notifications;
    std::shared_ptr<FrontmostApplication> m_frontmost;
    std::shared_ptr<WindowFocusMarks> m_windowFocusMarks;
};
