/*
 * Shows the carousel's mock-ups one after another in a window and measures whether their counts
 * change over time. checkNext handles one key, then calls itself for the next from a timer
 * callback, so start returns at once and the work needs a running event loop. A shared Run carries
 * the window, the position and the overall verdict through the callbacks. Samples are reduced by
 * summarize, judged by passed and printed.
 */
#include "onboarding/MockupSelfCheck.h"

#include "onboarding/MockupViews.h"
#include "platform/Log.h"

#include <QCoreApplication>
#include <QPalette>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace MockupSelfCheck {

std::optional<Range> summarize(const QList<Sample>& samples)
{
    if (samples.isEmpty())
        return std::nullopt;
    // Seeding from the first sample keeps the default zeros out of the minimum. Samples (2, 5) and
    // (4, 5) give revealed 2 to 4 and typed 5 to 5, which passed() rejects because typing never
    // moved.
    Range range { samples.first().revealed, samples.first().revealed, samples.first().typed, samples.first().typed };
    for (const Sample& s : samples) {
        range.leastRevealed = std::min(range.leastRevealed, s.revealed);
        range.mostRevealed = std::max(range.mostRevealed, s.revealed);
        range.leastTyped = std::min(range.leastTyped, s.typed);
        range.mostTyped = std::max(range.mostTyped, s.typed);
    }
    return range;
}

bool passed(const Range& range)
{
    // The strict comparisons mean that a single sample fails, its least and most being equal.
    return range.leastRevealed < range.mostRevealed && range.leastTyped < range.mostTyped;
}

QString resultLine(const QString& key, const std::optional<Range>& range)
{
    if (!range)
        return QStringLiteral("FAIL ") + key + QStringLiteral(": nessun <mock-ui> nella pagina (bundle non caricato?)");
    // Padding to nine characters aligns the columns; a longer key is not cut.
    return QStringLiteral("%1 %2 rivelati %3→%4  digitati %5→%6 caratteri")
        .arg(passed(*range) ? QStringLiteral("PASS") : QStringLiteral("FAIL"), key.leftJustified(9, u' '))
        .arg(range->leastRevealed)
        .arg(range->mostRevealed)
        .arg(range->leastTyped)
        .arg(range->mostTyped);
}

QString verdictLine(bool allPassed)
{
    return allPassed ? QStringLiteral("\nTUTTE E SEI ANIMANO DENTRO L'APP") : QStringLiteral("\nQUALCUNA È FERMA");
}

namespace {
struct Run {
    QWidget* window = nullptr;
    int index = 0;
    bool verdict = true;
};

void print(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

void checkNext(std::shared_ptr<Run> run)
{
    const QStringList& keys = MockupCarousel::appKeys();
    // With no keys at all the verdict keeps its initial true and the process ends with 0.
    if (run->index >= keys.size()) {
        print(verdictLine(run->verdict));
        qv::flushLog();
        // The event loop's end would not carry the status: the check ends the process itself.
        std::exit(run->verdict ? 0 : 1);
    }
    const QString key = keys.at(run->index);
    // A fresh view for each application, replacing the previous one.
    for (QWidget* child : run->window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->deleteLater();
    auto* view = new QVMockupCarousel(999999, key, run->window);
    view->setGeometry(20, 20, 860, 600);
    view->show();
    // The view may be destroyed while the timers are pending; the guarded pointer then turns null
    // instead of dangling.
    QPointer<QVMockupCarousel> weak(view);
    // The view gets 2.5 seconds before sampling starts, so a key takes about 8.5 seconds in all.
    QTimer::singleShot(2500, run->window, [run, weak, key] {
        auto samples = std::make_shared<QList<Sample>>();
        auto ticks = std::make_shared<int>(0);
        auto* timer = new QTimer(run->window);
        timer->setInterval(500);
        QObject::connect(timer, &QTimer::timeout, run->window, [run, weak, key, samples, ticks, timer] {
            // What the last paint put on screen: a view that stopped repainting stays still here, and one that
            // never painted gives no sample at all; either way the six seconds end its turn.
            if (weak && weak->painted())
                samples->append({ weak->painted()->revealed, weak->painted()->typed });
            // Twelve ticks of 500 ms make the six seconds. A destroyed view ends its turn early,
            // judged on the samples gathered so far.
            if (++*ticks < 12 && weak)
                return;
            // Deletion is deferred because this code runs inside the timer's own signal.
            timer->deleteLater();
            const auto range = summarize(*samples);
            // One failure settles the overall verdict, but the remaining keys are still checked
            // and printed.
            if (!range || !passed(*range))
                run->verdict = false;
            print(resultLine(key, range));
            ++run->index;
            checkNext(run);
        });
        timer->start();
    });
}
} // namespace

void start()
{
    auto run = std::make_shared<Run>();
    run->window = new QWidget;
    run->window->setWindowTitle(QStringLiteral("Quenvale — self-test mockup"));
    run->window->resize(900, 640);
    run->window->setAutoFillBackground(true);
    QPalette palette = run->window->palette();
    palette.setColor(QPalette::Window, Qt::white);
    run->window->setPalette(palette);
    run->window->show();
    checkNext(run);
}

} // namespace MockupSelfCheck
