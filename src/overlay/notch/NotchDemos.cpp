/*
 * Plays timed scenes on the overlay and ends each with a status: 0 when the scene ran, 1 when the
 * wings could not be shown. startFromEnvironment picks a scene, which sets up the overlay and
 * leaves the rest to callbacks queued through after(). These callbacks copy Host, which keeps its
 * shared roles alive but leaves its references pointing at the same objects, so the overlay, clock
 * and scheduler must outlive the queued work.
 */
#include "overlay/notch/NotchDemos.h"

#include "core/Localization.h"
#include "overlay/HomeChoice.h"
#include "overlay/OverlayFonts.h"
#include "overlay/notch/NotchDemoEnd.h"
#include "overlay/notch/NotchOverlay.h"
#include "platform/Log.h"

#include <QElapsedTimer>

#include <cmath>
#include <cstdio>

namespace NotchDemos {

namespace {
void after(const Host& host, double seconds, std::function<void()> work)
{
    host.scheduler.schedule(std::chrono::milliseconds(qint64(std::llround(seconds * 1000))), std::move(work));
}

void endDemo(const Host& host, int status)
{
    if (host.end)
        host.end->endDemo(status);
    else
        NullNotchDemoEnd().endDemo(status);
}

bool homeIsNotch(const Host& host)
{
    return host.home ? host.home->isNotch() : NullHomeChoice().isNotch();
}

NotchText semiboldWhite(const QString& text, double size)
{
    return { text, OverlayFonts::system(size, QFont::DemiBold), Qt::white };
}

QString rectLine(const QRectF& r)
{
    return QString::asprintf("%.0f,%.0f,%.0f,%.0f", r.x(), r.y(), r.width(), r.height());
}

// Stands for a heavy frame on the main thread.
void keepBusy(std::chrono::milliseconds span)
{
    QElapsedTimer timer;
    timer.start();
    double sum = 0;
    while (timer.elapsed() < span.count())
        for (int i = 1; i < 1000; ++i)
            sum += std::sqrt(double(i));
    // A sum of square roots of positive numbers is not NaN, so nothing is printed; the test makes
    // the sum count as used, which stops the optimizer from dropping the loop.
    if (std::isnan(sum))
        std::printf("mai\n");
}
} // namespace

double demoSeconds(const QString& value)
{
    bool ok = false;
    const double seconds = value.trimmed().toDouble(&ok);
    return ok && std::isfinite(seconds) ? seconds : 6.0;
}

QRectF captureRect(const QRectF& e, double firstScreenTop)
{
    // Turns the y-up frame into one measured down from the screen's top. With the top at 900, a
    // frame of 600,868,300,32 gives 560,0,380,72; the clamp keeps a frame that rises above the
    // screen at 0.
    return QRectF(e.x() - 40, std::max(firstScreenTop - (e.y() + e.height()), 0.0), e.width() + 80, e.height() + 40);
}

void greetingDemo(const Host& host, bool loading)
{
    NotchOverlay::setPrintFrameStatistics(true);
    host.overlay.showText(semiboldWhite(QStringLiteral("Choose your language 🌍"), 17), true);
    after(host, 1.2, [host, loading] {
        // The busy loop runs right before the text change, so the change starts after a stall of
        // 120 ms.
        if (loading)
            keepBusy(std::chrono::milliseconds(120));
        const NotchText greeting = semiboldWhite(
            translate(QStringLiteral("Ciao, %1"), QStringLiteral("Hi, %1")).arg(QStringLiteral("Orlenz")), 18);
        host.overlay.replaceText(greeting, [host] { after(host, 0.3, [host] { endDemo(host, 0); }); });
    });
}

void notchDemo(const Host& host, bool hover, double seconds)
{
    const QDateTime start = host.clock.now();
    Clock* clock = &host.clock;
    host.overlay.setLevelProvider([clock, start] {
        // The level swings between 0.05 and 0.95, about once every 2.1 s.
        const double t = double(start.msecsTo(clock->now())) / 1000.0;
        return float(0.5 + 0.45 * std::sin(3 * t));
    });
    const auto fail = [host](const QString& line) {
        qv::log(line);
        after(host, 0.3, [host] { endDemo(host, 1); });
    };
    if (!homeIsNotch(host)) {
        fail(QStringLiteral("DEMO notch: notchWave spento — niente da mostrare"));
        return;
    }
    if (hover) {
        host.overlay.hoverExpand();
        const auto expanded = host.overlay.expandedFrame();
        if (!expanded || !host.overlay.isHovering()) {
            fail(QStringLiteral("DEMO notch hover: nessuno schermo con notch"));
            return;
        }
        qv::log(QStringLiteral("DEMO notch hover R=") + rectLine(captureRect(*expanded, host.firstScreenTop)));
        after(host, seconds, [host] {
            host.overlay.endHoverExpand();
            after(host, 0.6, [host] {
                qv::log(QStringLiteral("DEMO notch hover: fine"));
                endDemo(host, 0);
            });
        });
        return;
    }
    host.overlay.open(NotchPhase::listening);
    const auto expanded = host.overlay.expandedFrame();
    if (!expanded || !host.overlay.isOpen()) {
        fail(QStringLiteral("DEMO notch: nessuno schermo con notch — niente da mostrare"));
        return;
    }
    // With the default 6 s, writing starts at 3 s, the wings close at 6 s and the demo ends at 6.6
    // s.
    after(host, seconds / 2, [host] {
        host.overlay.open(NotchPhase::writing);
        qv::log(QStringLiteral("DEMO notch: fase → scrivo"));
    });
    qv::log(QStringLiteral("DEMO notch R=") + rectLine(captureRect(*expanded, host.firstScreenTop)));
    after(host, seconds, [host] {
        host.overlay.close();
        after(host, 0.6, [host] {
            qv::log(QStringLiteral("DEMO notch: fine"));
            endDemo(host, 0);
        });
    });
}

// The greeting wins when both variables ask for a demo. True means a demo was chosen, even if
// notchDemo then fails, since a failure ends through its own status.
bool startFromEnvironment(const Host& host)
{
    const QString greet = qEnvironmentVariable("QUENVALE_GREET_DEMO");
    if (greet == QLatin1String("1") || greet == QLatin1String("carico")) {
        greetingDemo(host, greet == QLatin1String("carico"));
        return true;
    }
    const QString notch = qEnvironmentVariable("QUENVALE_NOTCH_DEMO");
    if (notch == QLatin1String("1") || notch == QLatin1String("hover")) {
        notchDemo(
            host, notch == QLatin1String("hover"), demoSeconds(qEnvironmentVariable("QUENVALE_HUD_DEMO_SECONDS")));
        return true;
    }
    return false;
}

} // namespace NotchDemos
