/*
 * Runs the launch-time update check once without a user and reports what came of it. Two paths
 * race to writeUpdateBenchResult: an offer goes through benchPresent and, a second later,
 * benchSnapshot, while a deadline timer calls benchNoDialog. The first to arrive writes the line
 * and ends the event loop. All the steps share the one BenchState, which runUpdateBench fills
 * before it schedules anything.
 */
#include "update/UpdateBench.h"

#include "platform/AtomicFile.h"
#include "uikit/PngFile.h"

#include "core/AppInfo.h"
#include "core/Endpoints.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "update/UpdateFeed.h"
#include "update/UpdateLaunchCheck.h"
#include "update/Updater.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <memory>

namespace {
// busySeconds counts from the start of clock. check stays here until the end, because
// benchNoDialog reads its last decision.
struct BenchState {
    QString folder;
    QUrl feed;
    QString current;
    QElapsedTimer clock;
    double busySeconds = 0;
    std::shared_ptr<UpdateLaunchCheck> check;
    std::unique_ptr<QWidget> window;
    bool written = false;
};

// Created on first use and kept for the whole process, so timers and free functions can reach it
// without captures.
BenchState& state()
{
    static BenchState s;
    return s;
}

double secondsSinceStart()
{
    return double(state().clock.nsecsElapsed()) / 1e9;
}

// Needs a running event loop. Fractions of a millisecond are cut off, so 0.5 becomes 500 ms.
void benchSchedule(double seconds, std::function<void()> action)
{
    QTimer::singleShot(std::chrono::milliseconds(qint64(seconds * 1000)), QCoreApplication::instance(),
        [action = std::move(action)] { action(); });
}

bool benchIsBusy()
{
    return secondsSinceStart() < state().busySeconds;
}

void writeUpdateBenchResult(const QString& outcome)
{
    BenchState& s = state();
    // The snapshot and the deadline may both get here; only the first one counts.
    if (s.written)
        return;
    s.written = true;
    const QString line = QStringLiteral("feed=") + s.feed.toString() + QStringLiteral(" attuale=") + s.current + u' '
        + outcome + u'\n';
    std::fputs(("update-bench: " + line.toUtf8()).constData(), stdout);
    std::fflush(stdout);
    (void)writeFileAtomically(QDir(s.folder).filePath(QStringLiteral("update-bench.txt")), line.toUtf8());
    // The window must go while the application still exists; static destruction would come too
    // late for a widget.
    s.window.reset();
    qv::flushLog();
    QCoreApplication::exit(0);
}

// Reports the check's last decision, so the line tells why no dialog came.
void benchNoDialog()
{
    const UpdateLaunchDecision decision = state().check ? state().check->lastDecision() : UpdateLaunchDecision::none;
    writeUpdateBenchResult(QStringLiteral("esito=nessun-dialogo decisione=") + updateLaunchDecisionName(decision));
}

void benchSnapshot(const QString& title, const UpdateFeedEntry& entry, bool deferred, double shownAfter)
{
    BenchState& s = state();
    QString png = QStringLiteral("nessuno");
    // Without a window the image stays null and the line says that there is no picture; a failed
    // write adds its reason.
    const QImage image = s.window ? s.window->grab().toImage() : QImage();
    if (!image.isNull()) {
        png = QDir(s.folder).filePath(QStringLiteral("update-bench.png"));
        FileError error;
        if (!PngFile::write(image, png, error))
            png = QStringLiteral("nessuno (") + error.text + u')';
    }
    writeUpdateBenchResult(QStringLiteral("esito=dialogo versione=") + entry.version + QStringLiteral(" titolo=\"")
        + title + QStringLiteral("\" dopo=") + QString::asprintf("%.1f", shownAfter) + QStringLiteral("s attesa=")
        + (deferred ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(" visibile=")
        + (s.window && s.window->isVisible() ? QStringLiteral("true") : QStringLiteral("false"))
        + QStringLiteral(" png=") + png);
}

void benchPresent(const UpdateFeedEntry& entry, bool deferred)
{
    BenchState& s = state();
    const double shownAfter = secondsSinceStart();
    const UpdateAlert alert = Updater::makeUpdateAlert(entry, s.current);
    s.window.reset(UpdateAlertWindow::makeWindow(alert, [](int) {}));
    // The alert's window is never answered, and it must not go away on its own.
    s.window->setAttribute(Qt::WA_DeleteOnClose, false);
    // The bench must not take the keyboard from whatever the user is doing.
    s.window->setAttribute(Qt::WA_ShowWithoutActivating);
    s.window->show();
    s.window->raise();
    // The picture waits a second after show(), while shownAfter keeps the time measured before the
    // window was built.
    benchSchedule(
        1.0, [title = alert.title, entry, deferred, shownAfter] { benchSnapshot(title, entry, deferred, shownAfter); });
}
// The bench's feed, read straight; busy for the first seconds the bench was asked for; offers always wanted.
class BenchLaunchHost final : public UpdateLaunchHost {
public:
    explicit BenchLaunchHost(QUrl feed)
        : m_feed(std::move(feed))
    {
    }
    void fetchFeed(std::function<void(std::optional<QByteArray>)> done) override
    {
        loadFeed(m_feed, nullptr, std::move(done));
    }
    bool isBusy() override { return benchIsBusy(); }
    bool notifyEnabled() override { return true; }

private:
    QUrl m_feed;
};
} // namespace

void UpdateBench::runUpdateBench(const QString& folder, const UserDefaults& defaults, Scheduler& scheduler)
{
    BenchState& s = state();
    s.folder = folder;
    QDir().mkpath(folder);
    const QString chosen = qEnvironmentVariable("QUENVALE_UPDATE_CURRENT");
    s.current = chosen.isEmpty() ? appVersion() : chosen;
    // The clock has to run before the check can ask isBusy().
    s.clock.start();
    bool ok = false;
    const double busy = qEnvironmentVariable("QUENVALE_UPDATE_BUSY").toDouble(&ok);
    // A missing, unreadable or negative value means not busy at all.
    s.busySeconds = ok && busy > 0 ? busy : 0;
    s.feed = updateFeedURL(defaults);
    const QUrl feed = s.feed;

    s.check = UpdateLaunchCheck::make(std::make_shared<BenchLaunchHost>(feed), scheduler, s.current, std::nullopt);
    QObject::connect(s.check.get(), &UpdateLaunchCheck::offerDue, QCoreApplication::instance(), &benchPresent);
    std::weak_ptr<UpdateLaunchCheck> weak = s.check;
    // The timer holds the check weakly, so it does not prolong its life.
    benchSchedule(0.5, [weak] {
        if (const auto check = weak.lock())
            check->run();
    });
    // With 5 busy seconds the deadline falls at 17 s, which leaves a deferred offer time to appear
    // after the busy spell.
    benchSchedule(s.busySeconds + 12.0, &benchNoDialog);
}
